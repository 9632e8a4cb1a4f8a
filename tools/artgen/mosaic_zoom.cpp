// Replaying the mosaic zoom to check where it leaves the title picture.
#include "mosaic_zoom.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

constexpr int kGridCells = 20;
constexpr int kLargestBlock = 19;
constexpr size_t kWindowBytes = 65536;

// Block (a, b) of size s covers (s + 1) x (s + 1) pixels from (a·s − 1, b·s − 1),
// written row by row through 16-bit offsets.
void fill_block(std::vector<uint8_t>& window, int a, int b, uint8_t colour, int s) {
  for (int y = b * s - 1; y <= b * s - 1 + s; ++y)
    for (int x = a * s - 1; x <= a * s - 1 + s; ++x)
      window[static_cast<uint16_t>(y * kScreenWidth + x)] = colour;
}

}  // namespace

std::vector<uint8_t> mosaic_zoom_end(const Picture& pic) {
  std::vector<uint8_t> window(kWindowBytes, 0);
  std::copy(pic.pixels.begin(), pic.pixels.end(), window.begin());
  for (int s = 1; s <= kLargestBlock; ++s) {
    std::array<std::array<uint8_t, kGridCells + 1>, kGridCells + 1> grid{};
    for (int b = 1; b <= kGridCells; ++b)
      for (int a = 1; a <= kGridCells; ++a) grid[a][b] = window[kScreenWidth + a + b];
    for (int b = 1; b <= kGridCells; ++b)
      for (int a = 1; a <= kGridCells; ++a) fill_block(window, a, b, grid[a][b], s);
  }
  window.resize(kScreenPixels);
  return window;
}

void require_zoom_ends_in_night(const Picture& pic) {
  const std::vector<uint8_t> end = mosaic_zoom_end(pic);
  const uint8_t colour = end.front();
  const auto count = std::count(end.begin(), end.end(), colour);
  const Colour6 c = pic.entry(colour);
  const bool dark = std::max({c.r, c.g, c.b}) <= 16;
  const bool blue = c.b >= 8 && c.b >= c.r + 4 && c.b >= c.g + 4;
  if (count != kScreenPixels || !dark || !blue) {
    throw std::runtime_error("title: the mosaic zoom ends on entry " + std::to_string(colour) +
                             " (" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                             std::to_string(c.b) + ") over " + std::to_string(count) +
                             " pixels, not on one deep night colour");
  }
}

}  // namespace artgen
