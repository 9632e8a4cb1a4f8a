// Encoding RGB pictures as PNG with libpng and writing them as output files.
#include "host/capture/png_writer.h"

#include <png.h>

#include <cstring>

#include "host/capture/output_file.h"
#include "host/quoted_text.h"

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
  // No row filters and zlib level 3: the demo's flat pictures come out smaller than with
  // libpng's default filters and level (the whole show's frames 234 MB against 281 MB),
  // in a quarter of the time.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // Compressed once, into room for the largest PNG these pixels can make (asking libpng
  // for the size first would compress them twice).
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  png.resize(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb, 0, nullptr) != 0) {
    png.resize(size);
  } else {
    png.clear();
  }
  png_image_free(&image);
  return png;
}

bool write_png_bytes(const std::string& path, const std::vector<uint8_t>& png, bool replace,
                     std::string* error) {
  const auto done = [&](std::string why) {
    if (error != nullptr) *error = why;
    return why.empty();
  };
  if (png.empty()) return done("cannot encode " + quoted_text(path));
  OutputFile out;
  if (std::string why = out.open("PNG file", path, replace); !why.empty()) return done(why);
  out.write(png.data(), png.size());
  return done(out.close());
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               bool replace, std::string* error) {
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    if (error != nullptr) *error = "no picture for " + quoted_text(path);
    return false;
  }
  return write_png_bytes(path, encode_png(width, height, rgb.data()), replace, error);
}

}  // namespace host
