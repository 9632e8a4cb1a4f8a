// The VGA registers the layer talks to, by their port numbers.
#pragma once

#include <cstdint>

namespace vga {

inline constexpr uint16_t DacReadIndex = 0x3C7;
inline constexpr uint16_t DacWriteIndex = 0x3C8;
inline constexpr uint16_t DacData = 0x3C9;
inline constexpr uint16_t InputStatus = 0x3DA;
inline constexpr uint8_t VerticalRetrace = 0x08;  // bit 3 of InputStatus

inline constexpr uint16_t ScreenWidth = 320;
inline constexpr uint32_t ScreenBytes = 64000;  // 320 x 200 pixels, one byte each
inline constexpr uint32_t PaletteBytes = 768;

}  // namespace vga
