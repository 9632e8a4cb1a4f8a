// What the software output needs to know of its mixing rate before playback starts.
#pragma once

#include <cstdint>

namespace sound {

// For software mixing at `rate` Hz: MixRate = rate, SamplesPerTick and
// BaseSamplesPerTick = rate div 50 (50 ticks a second at tempo 125), and the StepTable
// for that rate. `rate` must not be 0.
void PrepareMixing(uint16_t rate);

}  // namespace sound
