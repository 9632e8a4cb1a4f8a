// The VGA registers the demo talks to, by their port numbers, and the shape of the
// 320x200 256-colour screen.
#pragma once

#include <cstdint>

namespace vga {

// The DAC: the colour table.
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;

// Input status: bit 3 is set during the vertical retrace.
inline constexpr uint16_t kInputStatus = 0x3DA;
inline constexpr uint8_t kVerticalRetrace = 0x08;

// The sequencer and the CRT controller: an index port, its data port one above. A
// 16-bit write to the index port sets the register (low byte) to the value (high byte).
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint8_t kSeqMapMask = 0x02;     // bits 0..3: the planes a write reaches
inline constexpr uint8_t kSeqMemoryMode = 0x04;  // chain-4 and odd/even addressing
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint8_t kCrtcStartAddressHigh = 0x0C;
inline constexpr uint8_t kCrtcStartAddressLow = 0x0D;
inline constexpr uint8_t kCrtcUnderlineLocation = 0x14;  // bit 6: double-word addressing
inline constexpr uint8_t kCrtcModeControl = 0x17;        // bit 6: byte addressing

// The word that writes `value` into register `index` through an index port.
constexpr uint16_t IndexedWrite(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>(value << 8 | index);
}

inline constexpr uint16_t kScreenWidth = 320;
inline constexpr uint32_t kScreenBytes = 64000;  // 320 x 200 pixels, one byte each
inline constexpr uint32_t kPaletteBytes = 768;

}  // namespace vga
