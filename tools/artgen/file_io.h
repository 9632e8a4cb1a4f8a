// Writing the generator's output files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"

namespace artgen {

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::string read_text(const std::filesystem::path& path);

// name + ".Irv" (64000 pixel bytes) and name + ".Pal" (768 palette bytes).
void write_picture_pair(const std::filesystem::path& dir, const std::string& name,
                        const Picture& picture);

// 8-bit RGB, three bytes per pixel, rows top to bottom.
void write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<uint8_t>& rgb);
// 8-bit RGB with alpha, four bytes per pixel.
void write_png_rgba(const std::filesystem::path& path, int width, int height,
                    const std::vector<uint8_t>& rgba);

}  // namespace artgen
