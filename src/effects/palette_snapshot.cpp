// Palette snapshot with a one-entry rotation per frame, and the block and rectangle
// fills the picture transitions draw with.
#include "effects/palette_snapshot.h"

#include <cstring>

#include "vga/vga_services.h"

namespace effects {

uint8_t SavedPalette[768] = {};

void ResetPaletteSnapshot() {
  std::memset(SavedPalette, 0, sizeof SavedPalette);
}

void SavePalette() {
  for (uint16_t k = 0; k < 256; ++k) {
    uint8_t* entry = &SavedPalette[3 * k];
    vga::GetDacEntry(static_cast<uint8_t>(k), entry[0], entry[1], entry[2]);
  }
}

void RotateSavedPalette() {
  uint8_t last[3];
  std::memcpy(last, &SavedPalette[3 * 255], 3);
  std::memmove(&SavedPalette[3], &SavedPalette[0], 3 * 255);
  std::memcpy(&SavedPalette[0], last, 3);
  vga::WaitRetrace();
  for (uint16_t n = 1; n <= 256; ++n) {
    const auto k = static_cast<uint8_t>(n);  // 1..255, then 0
    const uint8_t* entry = &SavedPalette[3 * k];
    vga::SetDacEntry(k, entry[0], entry[1], entry[2]);
  }
}

void FillBlock(uint16_t a, uint16_t b, uint8_t colour, uint16_t size) {
  const auto x0 = static_cast<uint16_t>(a * size - 1);
  const auto y0 = static_cast<uint16_t>(b * size - 1);
  for (uint32_t i = 0; i <= size; ++i) {
    for (uint32_t j = 0; j <= size; ++j) {
      vga::PutPixel(static_cast<uint16_t>(x0 + i), static_cast<uint16_t>(y0 + j), colour);
    }
  }
}

void FillRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
  for (uint32_t x = x1; x <= x2; ++x) {
    for (uint32_t y = y1; y <= y2; ++y) {
      vga::PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
    }
  }
}

}  // namespace effects
