// The attribute controller: the 16-entry palette of text modes and the mode control
// (graphics or text, line graphics, blink). One port takes index then data, in turn;
// reading input status 1 sets it back to expecting the index.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc::vga {

void attr_write(uint8_t value) {
  State& s = state();
  if (!s.attr_expect_data) {
    s.attr_index = value & 0x3F;
  } else {
    const uint8_t index = s.attr_index & 0x1F;
    if (index < kAttrCount) s.attr[index] = value;
  }
  s.attr_expect_data = !s.attr_expect_data;
}

uint8_t attr_read(uint16_t port) {
  const State& s = state();
  if (port == kAttrIndex) return s.attr_index;
  const uint8_t index = s.attr_index & 0x1F;
  return index < kAttrCount ? s.attr[index] : 0xFF;
}

bool graphics_mode() {
  return (state().attr[kAttrModeControl] & kAttrGraphics) != 0;
}

// Palette bits 0..5, with bits 6..7 from the colour select register.
uint8_t attr_colour_index(uint8_t colour) {
  const State& s = state();
  return static_cast<uint8_t>((s.attr[colour & 0x0F] & 0x3F) |
                              ((s.attr[kAttrColourSelect] & 0x0C) << 4));
}

}  // namespace pc::vga

namespace pc {

std::array<uint8_t, 3> text_colour_rgb(uint8_t colour) {
  const auto& dac = vga::state().dac;
  const int i = vga::attr_colour_index(colour) * 3;
  return {dac[i], dac[i + 1], dac[i + 2]};
}

}  // namespace pc
