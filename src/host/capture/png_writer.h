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

}  // namespace host
