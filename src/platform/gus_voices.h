// The voices of the wavetable card and the engine that moves them through DRAM and
// mixes them (the card's private part; see gus.h for the laws it follows).
#pragma once

#include <array>
#include <cstdint>

#include "platform/gus.h"

namespace pc::gus {

// A position: the 20-bit DRAM address above 9 fraction bits, 29 bits in all, as the
// high and low address registers lay it out between them.
inline constexpr uint32_t kPositionMask = (1u << 29) - 1;

struct Voice {
  uint8_t control = kVoiceStopped | kVoiceStop;
  uint16_t frequency = 0;  // register value: the step per frame in 1/512 bytes, times 2
  uint32_t start = 0;      // positions; start and end keep 4 fraction bits
  uint32_t end = 0;
  uint32_t position = 0;
  uint8_t ramp_rate = 0;
  uint8_t ramp_start = 0;
  uint8_t ramp_end = 0;
  uint16_t volume = 0;  // register value: the 12-bit volume in bits 15..4
  uint8_t pan = 7;
  uint8_t ramp_control = kRampStopped | kRampStop;
  uint16_t ramp_wait = 0;  // frames to let pass before the next ramp step

  bool playing() const { return (control & (kVoiceStopped | kVoiceStop)) == 0; }
  bool ramping() const { return (ramp_control & (kRampStopped | kRampStop)) == 0; }
};

using Voices = std::array<Voice, kVoiceCount>;
using Dram = std::array<uint8_t, kDramBytes>;

// Runs the first `active` voices for `frames` output frames. With `out` (interleaved
// left, right: 2 * frames values) the frames are mixed into it; without, the output is
// off and the voices only move on.
void run_voices(Voices& voices, int active, const Dram& dram, int64_t frames, int16_t* out);

// The two register halves of a position.
constexpr uint16_t position_high(uint32_t position) {
  return static_cast<uint16_t>(position >> 16);
}
constexpr uint16_t position_low(uint32_t position) {
  return static_cast<uint16_t>(position);
}
constexpr uint32_t with_position_high(uint32_t position, uint16_t value) {
  return ((static_cast<uint32_t>(value) << 16) | (position & 0xFFFF)) & kPositionMask;
}
constexpr uint32_t with_position_low(uint32_t position, uint16_t value) {
  return (position & ~0xFFFFu) | value;
}

}  // namespace pc::gus
