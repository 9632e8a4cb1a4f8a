/*
 * Writes and reads the generator's files: raw byte files, whole text files, a picture's pixel and
 * palette pair, and 8-bit PNGs through libpng. Each failure throws std::runtime_error naming the
 * path. The RGB and RGBA PNG writers share one routine that differs only in colour type and bytes
 * per pixel.
 */
#include "file_io.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace artgen {

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // trunc replaces any existing file rather than appending to it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The stream is checked again after writing, so a failed or short write also throws.
  if (!out) throw std::runtime_error("write failed: " + path.string());
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  // In binary mode the whole file is read byte for byte, with no newline translation.
  ss << in.rdbuf();
  return ss.str();
}

void write_picture_pair(const std::filesystem::path& dir, const std::string& name,
                        const Picture& picture) {
  // A picture is written as two files, name + ".Irv" for the pixels and name + ".Pal" for the
  // palette.
  write_bytes(dir / (name + ".Irv"), picture.pixels);
  write_bytes(dir / (name + ".Pal"),
              std::vector<uint8_t>(picture.palette.begin(), picture.palette.end()));
}

namespace {

void write_png_rows(const std::filesystem::path& path, int width, int height, int colour_type,
                    size_t bytes_per_pixel, const std::vector<uint8_t>& pixels) {
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Any later libpng error longjmps back to this setjmp. Control then re-enters this branch, which
  // frees libpng's state, closes the file and throws.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("PNG encoding failed: " + path.string());
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // pixels must hold height tightly packed rows of width * bytes_per_pixel bytes each.
  const size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel;
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels.data() + static_cast<size_t>(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace

void write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<uint8_t>& rgb) {
  write_png_rows(path, width, height, PNG_COLOR_TYPE_RGB, 3, rgb);
}

void write_png_rgba(const std::filesystem::path& path, int width, int height,
                    const std::vector<uint8_t>& rgba) {
  write_png_rows(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 4, rgba);
}

}  // namespace artgen
