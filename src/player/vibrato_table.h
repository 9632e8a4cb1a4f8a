// One full sine cycle in 64 steps, shared by vibrato and tremolo.
#pragma once

#include <cstdint>

namespace player {

inline constexpr int kVibratoSteps = 64;

// Entries 0..31 rise from 0 to 255 (entry 16) and fall back; 32..63 are their negatives.
extern const int16_t VibratoTable[kVibratoSteps];

}  // namespace player
