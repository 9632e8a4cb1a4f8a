#include "host/capture/png_writer.h"

#include <png.h>

#include <cstring>

#include "host/capture/output_file.h"

namespace host {

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Written under a temporary name: a file of the frame's name is always whole.
  const std::string temp = temp_path_for(path);
  track_temp_file(temp);
  const int ok = png_image_write_to_file(&image, temp.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  if (ok == 0) {
    discard_output(temp);
    return false;
  }
  return commit_output(temp, path);
}

}  // namespace host
