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
  static constexpr int64_t kUnitsPerSample = pc::kNsPerSecond;  // time in ns * rate_hz
  int64_t rate_hz_;
  uint8_t level_;
  int64_t sample_index_ = 0;  // the sample being integrated
  int64_t position_ = 0;      // scaled time integrated up to
  int64_t area_ = 0;          // sum of (level - 128) * scaled duration in this sample
};

// One device's stereo streams to samples at rate_hz, by linear interpolation between
// the device's frames. Output sample n takes the device's sound at virtual time
// n / rate_hz less one device frame, so the frames it needs are always made by then
// and the result does not depend on how the time is cut into drains. Where the
// device made no frames it is silent.
class StereoResampler {
 public:
  explicit StereoResampler(int rate_hz) : rate_hz_(rate_hz) {}
  void add(pc::StereoStream&& stream);
  // Adds samples first..first+count-1 (left, right) into sum (2 x count entries)
  // and forgets the frames no later sample needs.
  void mix_into(int64_t first, size_t count, std::vector<int32_t>& sum);

 private:
  struct Segment {
    int rate_hz;
    pc::time_ns start_ns;         // of the segment's first frame
    std::vector<int16_t> frames;  // interleaved left, right, from frame `dropped` on
    int64_t dropped = 0;          // frames already forgotten
    int64_t end() const { return dropped + static_cast<int64_t>(frames.size() / 2); }
  };
  // The frame pair around time t_ns in a segment: false when t lies outside it.
  static bool sample_at(const Segment& s, pc::time_ns t_ns, int32_t& left, int32_t& right);
  int64_t rate_hz_;
  std::vector<Segment> segments_;
};

// All the machine's audio sources mixed to stereo: the level sources on both
// channels, the stereo sources (the wavetable card) added left and right.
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
  // The level sum (sum_) and the stereo sources to frames.
  void drain_stereo(pc::time_ns now_ns, std::vector<int16_t>& stereo);

  int rate_hz_;
  std::vector<pc::AudioSource*> sources_;
  std::vector<BoxResampler> resamplers_;
  std::vector<int32_t> sum_;
  std::vector<int32_t> scratch_;
  int64_t silent_samples_ = 0;  // without any device
  std::vector<pc::StereoSource*> stereo_sources_;
  std::vector<StereoResampler> stereo_resamplers_;
  std::vector<int32_t> stereo_sum_;
  int64_t stereo_done_ = 0;  // samples the stereo sources have gone into
};

}  // namespace host
