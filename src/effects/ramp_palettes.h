// Grey and blue ramp palettes and their cycling.
#pragma once

#include <cstdint>

namespace effects {

struct RampState {
  uint16_t greyOffset = 1;  // k, +10 per grey pass
  uint16_t blueBase = 10;   // b, +10 per blue pass
};
extern RampState ramps;

}  // namespace effects
