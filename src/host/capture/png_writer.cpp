#include "host/capture/png_writer.h"

#include <png.h>

#include <cstring>

#include "host/capture/output_file.h"
#include "host/quoted_text.h"

namespace host {

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               bool replace, std::string* error) {
  const auto done = [&](std::string why) {
    if (error != nullptr) *error = why;
    return why.empty();
  };
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return done("no picture for " + quoted_text(path));
  }
  OutputFile out;
  if (std::string why = out.open("PNG file", path, replace); !why.empty()) return done(why);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_stdio(&image, out.file(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  if (ok == 0 || std::ferror(out.file()) != 0) out.note_write_error();
  return done(out.close());
}

}  // namespace host
