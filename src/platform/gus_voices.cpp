// The card's voice engine: each frame a running voice reads the two DRAM bytes around
// its position, interpolates between them by the 9 fraction bits, adds the result to
// both sides at its volume and pan, and steps on by its frequency; at the end (or, going
// backward, the start) of its range it loops or stops. A running volume ramp moves the
// volume towards its bound every so many frames.
#include "platform/gus_voices.h"

#include <algorithm>

namespace pc::gus {

namespace {

constexpr uint32_t kAddressMask = kDramBytes - 1;
constexpr uint32_t kFractionMask = (1u << kAddressFractionBits) - 1;
// Start and end keep only the upper 4 of the 9 fraction bits.
constexpr int64_t kBoundMask = ~int64_t{0x1F};
constexpr int kPanPositions = 16;
constexpr int kMaxVolume = 0xFFF;
// A contribution is sample x 512 (after interpolation) times a 2^-24 gain, to 16 bits.
constexpr int64_t kMixDivisor = int64_t{1} << 25;
constexpr int kBlockFrames = 256;
// Ramp updates happen every 1, 8, 64 or 512 frames (bits 7..6 of the ramp rate).
constexpr std::array<uint16_t, 4> kRampDividers = {1, 8, 64, 512};

// gain(v) = (256 + m) * 2^e in units of 2^-24: the volume law of gus.h.
constexpr std::array<int32_t, kMaxVolume + 1> kVolumeGain = [] {
  std::array<int32_t, kMaxVolume + 1> table{};
  for (int v = 0; v <= kMaxVolume; ++v) table[v] = (256 + (v & 0xFF)) << (v >> 8);
  return table;
}();

// left = (15 - p) / 15, right = p / 15 in units of 2^-16: the pan law of gus.h.
constexpr std::array<int32_t, kPanPositions> kPanRight = [] {
  std::array<int32_t, kPanPositions> table{};
  constexpr int kSteps = kPanPositions - 1;
  for (int p = 0; p < kPanPositions; ++p) table[p] = (p * 65536 + kSteps / 2) / kSteps;
  return table;
}();

struct Gains {
  int64_t left;
  int64_t right;
};

Gains gains_of(const Voice& voice) {
  const int64_t gain = kVolumeGain[voice.volume >> 4];
  const int64_t right = kPanRight[voice.pan & 0x0F];
  return {(gain * (65536 - right)) >> 16, (gain * right) >> 16};
}

// The voice's sample at `position`, linearly interpolated, times 512.
int32_t sample_at(const Dram& dram, uint32_t position) {
  const uint32_t address = (position >> kAddressFractionBits) & kAddressMask;
  const int32_t fraction = static_cast<int32_t>(position & kFractionMask);
  const int32_t s0 = static_cast<int8_t>(dram[address]);
  const int32_t s1 = static_cast<int8_t>(dram[(address + 1) & kAddressMask]);
  return (s0 << kAddressFractionBits) + (s1 - s0) * fraction;
}

// One frame's step of the position, with the loop or stop at the end of the range.
uint32_t step_position(Voice& voice, uint32_t position) {
  const int64_t start = voice.start & kBoundMask;
  const int64_t end = voice.end & kBoundMask;
  const int64_t step = voice.frequency >> 1;
  const bool backward = (voice.control & kVoiceBackward) != 0;
  int64_t pos = backward ? position - step : position + step;
  const bool crossed = backward ? pos <= start : pos >= end;
  if (crossed) {
    if (voice.control & kVoiceIrqEnable) voice.control |= kVoiceIrqPending;
    const int64_t over = backward ? start - pos : pos - end;  // how far past the bound
    if ((voice.control & kVoiceLoop) == 0) {
      voice.control |= kVoiceStopped;
      pos = backward ? start : end;
    } else if (voice.control & kVoiceBidirectional) {
      voice.control ^= kVoiceBackward;
      pos = backward ? start + over : end - over;
    } else {
      pos = backward ? end - over : start + over;
    }
    // An overshoot longer than the range (or a position far outside it) restarts at
    // the bound the voice now moves away from.
    if (pos < start || pos > end) pos = (voice.control & kVoiceBackward) ? end : start;
  }
  return static_cast<uint32_t>(pos) & kPositionMask;
}

// One frame of the volume ramp; true when the volume changed.
bool step_ramp(Voice& voice) {
  if (voice.ramp_wait > 0) {
    --voice.ramp_wait;
    return false;
  }
  voice.ramp_wait = static_cast<uint16_t>(kRampDividers[voice.ramp_rate >> 6] - 1);
  const int step = voice.ramp_rate & 0x3F;
  if (step == 0) return false;
  const int low = voice.ramp_start << 4;
  const int high = voice.ramp_end << 4;
  const bool down = (voice.ramp_control & kRampDown) != 0;
  int volume = (voice.volume >> 4) + (down ? -step : step);
  const bool crossed = down ? volume <= low : volume >= high;
  if (crossed) {
    if (voice.ramp_control & kRampIrqEnable) voice.ramp_control |= kRampIrqPending;
    if ((voice.ramp_control & kRampLoop) == 0) {
      voice.ramp_control |= kRampStopped;
      volume = down ? low : high;
    } else if (voice.ramp_control & kRampBidirectional) {
      voice.ramp_control ^= kRampDown;
      volume = down ? low + (low - volume) : high - (volume - high);
    } else {
      volume = down ? high : low;
    }
  }
  volume = std::clamp(volume, 0, kMaxVolume);
  voice.volume = static_cast<uint16_t>((volume << 4) | (voice.volume & 0x0F));
  return true;
}

// Runs one voice for `frames` frames, adding to `mix` (2 * frames sums) when given.
void run_voice(Voice& voice, const Dram& dram, int frames, int32_t* mix) {
  if (!voice.playing() && !voice.ramping()) return;
  Gains gains = gains_of(voice);
  uint32_t position = voice.position;
  if (mix && voice.playing() && !voice.ramping() && (voice.control & kVoiceBackward) == 0) {
    // The usual case, a voice playing forward at a steady volume: the same frames as
    // the loop below, with the end of the range looked at only when it is reached.
    const int64_t end = voice.end & kBoundMask;
    const int64_t step = voice.frequency >> 1;
    for (int i = 0; i < frames; ++i) {
      const int64_t sample = sample_at(dram, position);
      mix[2 * i] += static_cast<int32_t>(sample * gains.left / kMixDivisor);
      mix[2 * i + 1] += static_cast<int32_t>(sample * gains.right / kMixDivisor);
      const int64_t next = static_cast<int64_t>(position) + step;
      if (next < end) {
        position = static_cast<uint32_t>(next) & kPositionMask;
        continue;
      }
      position = step_position(voice, position);
      if (!voice.playing()) break;
      if ((voice.control & kVoiceBackward) != 0) {
        // A bidirectional loop turned round: the general loop takes the rest.
        voice.position = position;
        run_voice(voice, dram, frames - i - 1, mix + 2 * (i + 1));
        return;
      }
    }
    voice.position = position;
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const bool playing = voice.playing();
    if (playing) {
      if (mix) {
        const int64_t sample = sample_at(dram, position);
        mix[2 * i] += static_cast<int32_t>(sample * gains.left / kMixDivisor);
        mix[2 * i + 1] += static_cast<int32_t>(sample * gains.right / kMixDivisor);
      }
      position = step_position(voice, position);
    }
    if (voice.ramping()) {
      if (step_ramp(voice)) gains = gains_of(voice);
    } else if (!playing) {
      break;
    }
  }
  voice.position = position;
}

int16_t clip(int32_t sum) {
  return static_cast<int16_t>(std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX));
}

}  // namespace

void run_voices(Voices& voices, int active, const Dram& dram, int64_t frames, int16_t* out) {
  int32_t mix[2 * kBlockFrames];
  while (frames > 0) {
    const int block = static_cast<int>(std::min<int64_t>(frames, kBlockFrames));
    if (out) std::fill_n(mix, 2 * block, 0);
    for (int v = 0; v < active; ++v) run_voice(voices[v], dram, block, out ? mix : nullptr);
    if (out) {
      for (int i = 0; i < 2 * block; ++i) out[i] = clip(mix[i]);
      out += 2 * block;
    }
    frames -= block;
  }
}

}  // namespace pc::gus
