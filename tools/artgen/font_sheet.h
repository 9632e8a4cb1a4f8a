// The title's bitmap font: 7x9 cells, digits and signs in the first cell row,
// the alphabet in the second, drawn in colour on colour 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace artgen {

struct FontImage {
  int width = 320;
  int height = 18;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // 8-bit RGB, as the PCX stores it
};

FontImage make_font_image();

}  // namespace artgen
