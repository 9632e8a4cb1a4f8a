// The program's icon for the desktop: the group's valve-wheel emblem in gold on a
// round-cornered steel plate, drawn afresh at each size the icon theme expects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace artgen {

// The sizes of the hicolor icon theme's folders (NxN).
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // four bytes per pixel, not premultiplied
};

RgbaImage make_icon(int size);

// DIR/hicolor/NxN/apps/ironvalve.png for every size.
void write_icons(const std::filesystem::path& dir);

}  // namespace artgen
