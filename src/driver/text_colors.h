// Console colours as the driver sets them.
#pragma once

#include <cstdint>

namespace driver {

// The background (low three bits: 0..7), then the foreground (0..15; any of bits 4..7
// set means colour (foreground AND 15), blinking). Applies to text written afterwards.
void SetTextColors(uint8_t foreground, uint8_t background);

}  // namespace driver
