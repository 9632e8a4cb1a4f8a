// Private to the VGA card and the BIOS video services: the card's registers and memory,
// and the helpers its sub-units share. Nothing outside src/platform/vga*.cpp and
// bios_video.cpp includes this.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/device.h"
#include "platform/indexed_registers.h"
#include "platform/vga.h"

namespace pc::vga {

inline constexpr uint32_t kPlaneSize = 65536;
inline constexpr uint32_t kTextMemorySize = 32768;  // B800:0000..7FFF
inline constexpr int kTextRows = 25;
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;

// Ports beyond the public ones.
inline constexpr uint16_t kAttrDataRead = 0x3C1;
inline constexpr uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr uint16_t kDacPelMask = 0x3C6;
inline constexpr uint16_t kMiscOutputRead = 0x3CC;
inline constexpr uint16_t kGcIndex = 0x3CE;
inline constexpr uint16_t kGcData = 0x3CF;

// Sequencer registers.
inline constexpr uint8_t kSeqMapMask = 0x02;
inline constexpr uint8_t kSeqMemoryMode = 0x04;
inline constexpr uint8_t kSeqChain4 = 0x08;  // memory mode bit
inline constexpr int kSeqCount = 5;

// Graphics controller registers; of them only the read map select takes effect.
inline constexpr uint8_t kGcReadMapSelect = 0x04;
inline constexpr int kGcCount = 9;

// CRTC registers.
inline constexpr uint8_t kCrtcHorizontalDisplayEnd = 0x01;
inline constexpr uint8_t kCrtcCursorStart = 0x0A;
inline constexpr uint8_t kCrtcCursorEnd = 0x0B;
inline constexpr uint8_t kCrtcStartHigh = 0x0C;
inline constexpr uint8_t kCrtcStartLow = 0x0D;
inline constexpr uint8_t kCrtcCursorHigh = 0x0E;
inline constexpr uint8_t kCrtcCursorLow = 0x0F;
inline constexpr uint8_t kCrtcOffset = 0x13;
inline constexpr uint8_t kCrtcUnderline = 0x14;
inline constexpr uint8_t kCrtcModeControl = 0x17;
inline constexpr uint8_t kCursorDisable = 0x20;  // cursor start bit
inline constexpr int kCrtcCount = 0x19;

// Attribute controller registers.
inline constexpr uint8_t kAttrModeControl = 0x10;
inline constexpr uint8_t kAttrColourSelect = 0x14;
inline constexpr uint8_t kAttrGraphics = 0x01;       // mode control: graphics mode
inline constexpr uint8_t kAttrLineGraphics = 0x04;   // mode control: 9th column for C0..DF
inline constexpr uint8_t kAttrBlink = 0x08;          // mode control: bit 7 of attributes blinks
inline constexpr uint8_t kAttrPaletteSource = 0x20;  // index register bit
inline constexpr int kAttrCount = 0x15;

struct State {
  // The four planes interleaved: byte a of plane p at 4 * a + p. Chain-4 addressing
  // (offset o to plane o mod 4 at o / 4) then reaches byte o itself.
  std::array<uint8_t, 4 * kPlaneSize> memory{};
  uint8_t& plane_at(int plane, uint32_t address) { return memory[4 * address + plane]; }
  std::array<uint8_t, kTextMemorySize> text{};

  IndexedRegisters<kSeqIndex, kSeqCount> seq;
  IndexedRegisters<kGcIndex, kGcCount> gc;
  IndexedRegisters<kCrtcIndex, kCrtcCount> crtc;
  uint8_t attr_index = 0;  // with the palette-source bit
  bool attr_expect_data = false;
  std::array<uint8_t, kAttrCount> attr{};
  uint8_t misc_output = 0;

  std::array<uint8_t, 768> dac{};
  uint8_t dac_write_index = 0;
  uint8_t dac_read_index = 0;
  uint8_t dac_write_step = 0;  // component of the entry the next data write sets
  uint8_t dac_read_step = 0;
  bool dac_last_was_read = false;
  uint8_t dac_pel_mask = 0xFF;

  // Retrace bookkeeping.
  uint64_t retraces_announced = 0;  // retrace starts handed to the host
  time_ns next_edge_ns = 0;
  time_ns last_status_read_ns = -1;  // virtual time just after the last 0x3DA read
};

// The one card's state (vga.cpp); inline, since every port access and display memory
// access of the program comes through here.
extern State g_state;
inline State& state() {
  return g_state;
}
// Whatever changes what the card shows (a register, display memory, the DAC) calls
// this; picture_stamp() counts the stamps taken after such calls. A flag rather than
// the count itself: palette effects write the DAC thousands of times a frame, and a
// plain store does not wait for the store before it. The count is never reset, so that
// a stamp taken before a machine reset differs from any after.
extern bool g_picture_changed;  // since the last stamp
extern uint64_t g_picture_changes;
inline void picture_changed() {
  g_picture_changed = true;
}

// ---- retrace timing (vga.cpp) ----
time_ns retrace_start_ns(uint64_t frame);
// The last retrace that began at or before t.
uint64_t retrace_index_at(time_ns t);
bool in_retrace_at(time_ns t);
// The first retrace start or end strictly after t.
time_ns next_edge_after(time_ns t);

// ---- the register files that are more than an index and its data registers ----
void attr_write(uint8_t value);
uint8_t attr_read(uint16_t port);
// The DAC's are inline, in vga_dac.h.

// ---- memory as the CPU sees it, without charging ----
// The sequencer's memory mode: chain-4 on.
inline bool chained() {
  return (state().seq[kSeqMemoryMode] & kSeqChain4) != 0;
}
// The four planes' bytes at one address form one little-endian word. Per map mask: the
// bytes of that word its planes own, so that an unchained write is one masked store
// whichever planes it reaches (mode X changes the mask from pixel to pixel).
inline constexpr std::array<uint32_t, 16> kPlaneBytes = [] {
  std::array<uint32_t, 16> bytes{};
  for (uint32_t mask = 0; mask < 16; ++mask) {
    for (uint32_t plane = 0; plane < 4; ++plane) {
      if (mask & (1u << plane)) bytes[mask] |= 0xFFu << (8 * plane);
    }
  }
  return bytes;
}();
// Chained, offset o is byte o of the interleaved planes (plane o mod 4); unchained, a
// write goes to every plane the map mask enables, a read comes from the read map's.
inline void store(uint16_t offset, uint8_t value) {
  picture_changed();
  State& s = state();
  const uint8_t mask = s.seq[kSeqMapMask];
  if (chained()) {
    const int plane = offset & 3;
    if (mask & (1 << plane)) s.memory[offset] = value;
    return;
  }
  static_assert(std::endian::native == std::endian::little);
  const uint32_t written = kPlaneBytes[mask & 0x0F];
  uint8_t* at = &s.plane_at(0, offset);
  uint32_t word = 0;
  std::memcpy(&word, at, sizeof word);
  word = (word & ~written) | (value * 0x01010101u & written);
  std::memcpy(at, &word, sizeof word);
}
inline uint8_t load(uint16_t offset) {
  const State& s = state();
  if (chained()) return s.memory[offset];
  return s.memory[4u * offset + (s.gc[kGcReadMapSelect] & 3u)];
}

// ---- derived display settings ----
bool graphics_mode();  // attribute controller in graphics mode
uint16_t start_address();
uint16_t cursor_location();
int columns();     // text columns shown (80 or 40)
int row_stride();  // text cells or graphics plane bytes from one row to the next
// A text cell's byte offset in text memory, counted from the display start.
uint32_t cell_offset(int column, int row);
// The DAC index an attribute colour 0..15 selects.
uint8_t attr_colour_index(uint8_t colour);

// 6-bit DAC component to 8 bits.
inline uint8_t expand6(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace pc::vga

namespace pc::vga {

// ---- the BIOS's standard register sets and default colours (bios_video_tables.cpp) ----
struct ModeRegisters {
  uint8_t misc_output;
  std::array<uint8_t, kSeqCount> seq;
  std::array<uint8_t, kCrtcCount> crtc;
  std::array<uint8_t, kGcCount> gc;
  std::array<uint8_t, kAttrCount> attr;
};

extern const ModeRegisters kMode13Registers;  // 320x200, 256 colours, chain-4
extern const ModeRegisters kMode03Registers;  // 80x25 colour text
extern const ModeRegisters kMode01Registers;  // 40x25 colour text

// The 256 default entries loaded with the 256-colour mode.
std::array<uint8_t, 768> default_dac_256();
// The 64 entries loaded with the text modes (the rest black).
std::array<uint8_t, 768> default_dac_text();

}  // namespace pc::vga
