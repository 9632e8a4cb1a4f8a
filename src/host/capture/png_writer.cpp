#include "host/capture/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "host/capture/output_file.h"

namespace host {

std::vector<uint8_t> encode_png(int width, int height, const uint8_t* rgb) {
  std::vector<uint8_t> png;
  if (width <= 0 || height <= 0) return png;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Once to learn the size, once into the buffer.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr) != 0) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb, 0, nullptr) != 0) {
      png.resize(size);
    } else {
      png.clear();
    }
  }
  png_image_free(&image);
  return png;
}

bool write_png_bytes(const std::string& path, const std::vector<uint8_t>& png) {
  if (png.empty()) return false;
  // Written under a temporary name: a file of the frame's name is always whole.
  const std::string temp = temp_path_for(path);
  track_temp_file(temp);
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    ok = std::fclose(file) == 0 && ok;
  }
  if (!ok) {
    discard_output(temp);
    return false;
  }
  return commit_output(temp, path);
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return false;
  }
  return write_png_bytes(path, encode_png(width, height, rgb.data()));
}

}  // namespace host
