// PNG files through libpng: frames and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// 8-bit RGB, rows top to bottom; false when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace host
