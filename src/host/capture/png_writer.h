// PNG files through libpng: frames and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// 8-bit RGB, rows top to bottom; false when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The same picture as the bytes of a PNG file (empty when it cannot be encoded), and
// such bytes written as a file the way every output is (under a temporary name first).
std::vector<uint8_t> encode_png(int width, int height, const uint8_t* rgb);
bool write_png_bytes(const std::string& path, const std::vector<uint8_t>& png);

}  // namespace host
