// PNG files through libpng: frames and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// 8-bit RGB, rows top to bottom, written through an OutputFile (a file of that name is
// replaced only when `replace`). False when it cannot be written, and why in `error`.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               bool replace = false, std::string* error = nullptr);

// The same picture as the bytes of a PNG file (empty when it cannot be encoded), and
// such bytes written as every output is, through an OutputFile.
std::vector<uint8_t> encode_png(int width, int height, const uint8_t* rgb);
bool write_png_bytes(const std::string& path, const std::vector<uint8_t>& png, bool replace,
                     std::string* error = nullptr);

}  // namespace host
