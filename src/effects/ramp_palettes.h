// Grey and blue ramp palettes and their cycling.
#pragma once

#include <cstdint>

namespace effects {

struct RampState {
  uint16_t greyOffset = 1;  // k, +10 per grey pass
  uint16_t blueBase = 10;   // b, +10 per blue pass
};
extern RampState ramps;

// The grey ramp, and one cycling pass of it (the offset climbs 10 per pass).
void SetGreyRamp();
void GreyRampPass();
// The blue ramp, and one cycling pass of it (the base climbs 10 per pass).
void SetBlueRamp();
void BlueRampPass();

// The ramps' offsets back to their program-start values.
void ResetRampPalettes();

}  // namespace effects
