// What the speakers get: every sound device's output level (a step signal in
// virtual time) turned into 16-bit samples at a fixed rate. Each output sample is the
// average of the level over its interval (a box filter, exact in integers); a level L
// gives (L - 128) * 256; the devices are summed with clipping.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio_out.h"

namespace host {

inline constexpr int kSpeakerRate_hz = 48000;

// One step signal to samples at rate_hz.
class BoxResampler {
 public:
  BoxResampler(int rate_hz, uint8_t level) : rate_hz_(rate_hz), level_(level) {}
  // Integrates up to t_ns and appends every sample completed by then, scaled to
  // 16 bits ((level - 128) * 256, rounded). Times before the last one count as it.
  void advance_to(pc::time_ns t_ns, std::vector<int32_t>& out);
  // The level changes at virtual time t_ns.
  void step(pc::time_ns t_ns, uint8_t level, std::vector<int32_t>& out) {
    advance_to(t_ns, out);
    level_ = level;
  }
  // Samples completed so far.
  int64_t samples_done() const { return sample_index_; }

 private:
  static constexpr int64_t kUnitsPerSample = 1'000'000'000;  // time in ns * rate_hz
  int64_t rate_hz_;
  uint8_t level_;
  int64_t sample_index_ = 0;  // the sample being integrated
  int64_t position_ = 0;      // scaled time integrated up to
  int64_t area_ = 0;          // sum of (level - 128) * scaled duration in this sample
};

// All the machine's audio sources mixed to stereo (both channels the same).
class SpeakerMix {
 public:
  // Takes the machine's sources as configured now (after the reset).
  explicit SpeakerMix(int rate_hz = kSpeakerRate_hz);
  // Takes every source's pending events and appends the stereo frames (L, R
  // interleaved) completed up to virtual time now_ns.
  void drain(pc::time_ns now_ns, std::vector<int16_t>& stereo);
  // Takes the pending events without making sound of them.
  void discard();
  int rate_hz() const { return rate_hz_; }

 private:
  int rate_hz_;
  std::vector<pc::AudioSource*> sources_;
  std::vector<BoxResampler> resamplers_;
  std::vector<int32_t> sum_;
  std::vector<int32_t> scratch_;
  int64_t silent_samples_ = 0;  // without any device
};

}  // namespace host
