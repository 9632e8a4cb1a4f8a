// Fades of DAC entries 1..255 to black, one step per retrace. Entry 0 (the
// background) is never touched.
#include "vga/vga_services.h"

namespace vga {

namespace {

uint8_t Lower(uint8_t component, uint8_t step) {
  return component > step ? static_cast<uint8_t>(component - step) : 0;
}

// 64 steps: a component is at most 63, so every entry is black at the end, and the
// fade always lasts 64 retraces.
void Fade(uint8_t step) {
  for (int i = 0; i < 64; ++i) {
    WaitRetrace();
    for (int index = 1; index <= 255; ++index) {
      uint8_t red, green, blue;
      GetDacEntry(static_cast<uint8_t>(index), red, green, blue);
      SetDacEntry(static_cast<uint8_t>(index), Lower(red, step), Lower(green, step),
                  Lower(blue, step));
    }
  }
}

}  // namespace

void FadeToBlack() {
  Fade(1);
}

void FadeToBlackFast() {
  Fade(5);
}

}  // namespace vga
