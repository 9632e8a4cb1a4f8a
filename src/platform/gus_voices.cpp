// The card's voice engine: each frame a running voice reads the two DRAM bytes around
// its position, interpolates between them by the 9 fraction bits, adds the result to
// both sides at its volume and pan, and steps on by its frequency; at the end (or, going
// backward, the start) of its range it loops or stops. A running volume ramp moves the
// volume towards its bound every so many frames.
#include "platform/gus_voices.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A voice's gain on each side in units of 2^-24, and the same as the factor that
// takes an interpolated sample to its contribution.
//
// The products are exact in a double (a 17-bit sample times a 25-bit gain) and the
// 2^-25 scale is a power of two, so converting a contribution to an integer truncates
// it towards zero just as an integer division by 2^25 would.
struct Gains {
  int64_t left;
  int64_t right;
  double left_scale;
  double right_scale;
};

Gains gains_of(const Voice& voice) {
  constexpr double kScale = 1.0 / static_cast<double>(kMixDivisor);
  const int64_t gain = kVolumeGain[voice.volume >> 4];
  const int64_t right = kPanRight[voice.pan & 0x0F];
  const int64_t left_gain = (gain * (65536 - right)) >> 16;
  const int64_t right_gain = (gain * right) >> 16;
  return {left_gain, right_gain, static_cast<double>(left_gain) * kScale,
          static_cast<double>(right_gain) * kScale};
}

// Adds one frame's contribution of an interpolated sample to the left and right sums.
void add_frame(int32_t* sums, int32_t sample, const Gains& gains) {
  const auto value = static_cast<double>(sample);
  sums[0] += static_cast<int32_t>(value * gains.left_scale);
  sums[1] += static_cast<int32_t>(value * gains.right_scale);
}

// The sample `fraction` / 512 of the way from s0 to s1, times 512.
int32_t interpolate(int32_t s0, int32_t s1, int32_t fraction) {
  return (s0 << kAddressFractionBits) + (s1 - s0) * fraction;
}

int32_t fraction_of(uint32_t position) {
  return static_cast<int32_t>(position & kFractionMask);
}

// The voice's sample at `position`, linearly interpolated, times 512.
int32_t sample_at(const Dram& dram, uint32_t position) {
  const uint32_t address = (position >> kAddressFractionBits) & kAddressMask;
  const int32_t s0 = static_cast<int8_t>(dram[address]);
  const int32_t s1 = static_cast<int8_t>(dram[(address + 1) & kAddressMask]);
  return interpolate(s0, s1, fraction_of(position));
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

// The frames, at most `frames`, that a forward voice at `position` plays before a step
// takes it to the end of its range: after each of them the next position is still
// below `end`.
int frames_inside(uint32_t position, int64_t step, int64_t end, int frames) {
  if (step == 0) return position < end ? frames : 0;
  const int64_t room = end - 1 - position;  // the furthest a step may still go
  return room < 0 ? 0 : static_cast<int>(std::min<int64_t>(frames, room / step));
}

// Mixes `count` frames of a voice that moves by `step` without reaching `end`. Below
// the end every position lies inside the 29 bits, so only a range that ends in the
// last DRAM byte needs the wrap to address 0 for the byte after it.
void mix_inside(const Dram& dram, uint32_t position, uint32_t step, int64_t end, int count,
                const Gains& gains, int32_t* mix) {
  if ((end >> kAddressFractionBits) >= kDramBytes - 1) {
    for (int i = 0; i < count; ++i, position += step) {
      add_frame(mix + 2 * i, sample_at(dram, position), gains);
    }
    return;
  }
  const uint8_t* const bytes = dram.data();
  for (int i = 0; i < count; ++i, position += step) {
    const uint8_t* const pair = bytes + (position >> kAddressFractionBits);
    const int32_t s0 = static_cast<int8_t>(pair[0]);
    const int32_t s1 = static_cast<int8_t>(pair[1]);
    add_frame(mix + 2 * i, interpolate(s0, s1, fraction_of(position)), gains);
  }
}

// A gain this small turns every sample (at most 2^16 in size) into less than one step
// of the output, which the truncation makes zero.
bool audible(Gains gains) {
  constexpr int64_t kSilentBelow = kMixDivisor >> 16;
  return gains.left >= kSilentBelow || gains.right >= kSilentBelow;
}

// Runs one voice for `frames` frames, adding to `mix` (2 * frames sums) when given.
void run_voice(Voice& voice, const Dram& dram, int frames, int32_t* mix) {
  if (!voice.playing() && !voice.ramping()) return;
  Gains gains = gains_of(voice);
  uint32_t position = voice.position;
  if (voice.playing() && !voice.ramping() && (voice.control & kVoiceBackward) == 0) {
    // The usual case, a voice playing forward at a steady volume: the same frames as
    // the loop below, with the end of the range looked at only when a step reaches it.
    const int64_t end = voice.end & kBoundMask;
    const auto step = static_cast<uint32_t>(voice.frequency >> 1);
    int32_t* const sums = mix != nullptr && audible(gains) ? mix : nullptr;
    for (int i = 0; i < frames; ++i) {
      const int inside = frames_inside(position, step, end, frames - i);
      if (sums) mix_inside(dram, position, step, end, inside, gains, sums + 2 * i);
      position += static_cast<uint32_t>(inside) * step;
      i += inside;
      if (i == frames) break;
      // This frame's step reaches the end.
      if (sums) add_frame(sums + 2 * i, sample_at(dram, position), gains);
      position = step_position(voice, position);
      if (!voice.playing()) break;
      if ((voice.control & kVoiceBackward) != 0) {
        // A bidirectional loop turned round: the general loop takes the rest.
        voice.position = position;
        run_voice(voice, dram, frames - i - 1, mix ? mix + 2 * (i + 1) : nullptr);
        return;
      }
    }
    voice.position = position;
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const bool playing = voice.playing();
    if (playing) {
      if (mix) add_frame(mix + 2 * i, sample_at(dram, position), gains);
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

// The sums clipped to 16 bits: eight at a time with the saturating pack where the
// machine has it.
void clip_sums(const int32_t* sums, int count, int16_t* out) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i < count; ++i) out[i] = clip(sums[i]);
}

}  // namespace

void run_voices(Voices& voices, int active, const Dram& dram, int64_t frames, int16_t* out) {
  int32_t mix[2 * kBlockFrames];
  while (frames > 0) {
    const int block = static_cast<int>(std::min<int64_t>(frames, kBlockFrames));
    if (out) std::fill_n(mix, 2 * block, 0);
    for (int v = 0; v < active; ++v) {
      Voice& voice = voices[v];
      if (voice.playing() || voice.ramping()) run_voice(voice, dram, block, out ? mix : nullptr);
    }
    if (out) {
      clip_sums(mix, 2 * block, out);
      out += 2 * block;
    }
    frames -= block;
  }
}

}  // namespace pc::gus
