// Display memory as the program reaches it. At A000h the chained 256-colour mode sends
// offset o to plane o mod 4 at o / 4, so the window is one linear 64 KB of pixels;
// unchained, a write goes to every plane the map mask enables and a read comes from
// the plane the read map selects. B800h is the colour text memory.
#include <algorithm>
#include <cstring>

#include "platform/costs.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc {

uint8_t vram_read(uint16_t offset) {
  charge_ns(costs::kVramAccess_ns);
  return vga::load(offset);
}

void vram_write(uint16_t offset, uint8_t value) {
  charge_ns(costs::kVramAccess_ns);
  vga::store(offset, value);
}

// Block moves and fills, byte by byte through the addressing of the moment; the
// value for byte i comes from value_of(i). Where every byte lands in the linear window
// (chained, all planes enabled), store_run(dst, i, n) stores bytes i..i+n-1 at dst in
// one go, in runs split where the offset wraps at 64 KB, in the order of the bytes.
template <typename ValueOf, typename StoreRun>
void store_block(uint16_t offset, uint32_t count, ValueOf value_of, StoreRun store_run) {
  vga::picture_changed();
  vga::State& s = vga::state();
  const uint8_t mask = s.seq[vga::kSeqMapMask] & 0x0F;
  if (vga::chained()) {
    uint8_t* dst = s.memory.data();
    if (mask == 0x0F) {
      for (uint32_t i = 0; i < count;) {
        const uint32_t at = static_cast<uint16_t>(offset + i);
        const uint32_t run = std::min(count - i, vga::kPlaneSize - at);
        store_run(dst + at, i, run);
        i += run;
      }
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t at = static_cast<uint16_t>(offset + i);
      if (mask & (1 << (at & 3))) dst[at] = value_of(i);
    }
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (!(mask & (1 << plane))) continue;
    for (uint32_t i = 0; i < count; ++i)
      s.plane_at(plane, static_cast<uint16_t>(offset + i)) = value_of(i);
  }
}

void vram_write_block(uint16_t offset, const uint8_t* src, uint32_t count) {
  store_block(
      offset, count, [src](uint32_t i) { return src[i]; },
      [src](uint8_t* dst, uint32_t i, uint32_t n) { std::memcpy(dst, src + i, n); });
  charge_ns(static_cast<int64_t>(count) * costs::kVramBlockPerByte_ns);
}

void vram_read_block(uint16_t offset, uint8_t* dst, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = vga::load(static_cast<uint16_t>(offset + i));
  charge_ns(static_cast<int64_t>(count) * costs::kVramBlockPerByte_ns);
}

void vram_fill(uint16_t offset, uint8_t value, uint32_t count) {
  store_block(
      offset, count, [value](uint32_t) { return value; },
      [value](uint8_t* dst, uint32_t, uint32_t n) { std::memset(dst, value, n); });
  charge_ns(static_cast<int64_t>(count) * costs::kVramBlockPerByte_ns);
}

uint8_t text_vram_read(uint16_t offset) {
  charge_ns(costs::kVramAccess_ns);
  return vga::state().text[offset % vga::kTextMemorySize];
}

void text_vram_write(uint16_t offset, uint8_t value) {
  charge_ns(costs::kVramAccess_ns);
  vga::picture_changed();
  vga::state().text[offset % vga::kTextMemorySize] = value;
}

uint8_t plane_byte(int plane, uint16_t offset) {
  return vga::state().plane_at(plane & 3, offset);
}

}  // namespace pc
