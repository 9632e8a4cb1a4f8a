// The CRT controller: display start, row offset, addressing mode and cursor.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc::vga {

uint16_t start_address() {
  const State& s = state();
  return static_cast<uint16_t>((s.crtc[kCrtcStartHigh] << 8) | s.crtc[kCrtcStartLow]);
}

uint16_t cursor_location() {
  const State& s = state();
  return static_cast<uint16_t>((s.crtc[kCrtcCursorHigh] << 8) | s.crtc[kCrtcCursorLow]);
}

int columns() {
  const int shown = state().crtc[kCrtcHorizontalDisplayEnd] + 1;
  return shown > 80 ? 80 : shown;
}

// The offset register counts in pairs: words of text, or plane bytes in the 256-colour
// mode, from one row to the next.
int row_stride() {
  return state().crtc[kCrtcOffset] * 2;
}

uint32_t cell_offset(int column, int row) {
  const uint32_t cell = (start_address() + static_cast<uint32_t>(row * row_stride() + column));
  return (cell * 2) % kTextMemorySize;
}

}  // namespace pc::vga

namespace pc {
uint16_t display_start() {
  return vga::start_address();
}
}  // namespace pc
