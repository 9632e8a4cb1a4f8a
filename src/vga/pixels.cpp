// Single pixels on the screen or in an off-screen buffer. Offsets are 16-bit and
// wrap at 64 KB; nothing clips.
#include "platform/vga.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace vga {

namespace {

uint16_t PixelOffset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>(y * kScreenWidth + x);
}

// A buffer holds only the visible 64000 bytes: an offset in the undisplayed tail of
// the 64 KB window has nowhere to go, so such a write is dropped and such a read
// gives 0.
void PutByte(uint16_t offset, uint8_t colour, Target target) {
  if (target.buffer == nullptr) {
    pc::vram_write(offset, colour);
  } else if (offset < kScreenBytes) {
    target.buffer[offset] = colour;
  }
}

uint8_t GetByte(uint16_t offset, Target target) {
  if (target.buffer == nullptr) return pc::vram_read(offset);
  return offset < kScreenBytes ? target.buffer[offset] : 0;
}

}  // namespace

void PutPixel(uint16_t x, uint16_t y, uint8_t colour, Target target) {
  PutByte(PixelOffset(x, y), colour, target);
}

uint8_t GetPixel(uint16_t x, uint16_t y, Target target) {
  return GetByte(PixelOffset(x, y), target);
}

// The sum of the coordinates plus one row: what the zoom samples through.
uint8_t GetPixelSum(uint16_t x, uint16_t y, Target target) {
  return GetByte(static_cast<uint16_t>(x + y + kScreenWidth), target);
}

}  // namespace vga
