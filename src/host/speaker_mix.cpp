#include "host/speaker_mix.h"

#include <algorithm>

namespace host {

void BoxResampler::advance_to(pc::time_ns t_ns, std::vector<int32_t>& out) {
  const int64_t target = t_ns * rate_hz_;
  const int64_t level = static_cast<int64_t>(level_) - 128;
  while (target >= (sample_index_ + 1) * kUnitsPerSample) {
    const int64_t end = (sample_index_ + 1) * kUnitsPerSample;
    area_ += level * (end - position_);
    // area / 10^9 is the mean level - 128; times 256, rounded half away from zero.
    const int64_t scaled = area_ * 256;
    const int64_t half = kUnitsPerSample / 2;
    out.push_back(static_cast<int32_t>(scaled >= 0 ? (scaled + half) / kUnitsPerSample
                                                   : -((-scaled + half) / kUnitsPerSample)));
    area_ = 0;
    position_ = end;
    ++sample_index_;
  }
  if (target > position_) {
    area_ += level * (target - position_);
    position_ = target;
  }
}

SpeakerMix::SpeakerMix(int rate_hz) : rate_hz_(rate_hz), sources_(pc::audio_sources()) {
  for (pc::AudioSource* source : sources_) resamplers_.emplace_back(rate_hz, source->level);
}

void SpeakerMix::drain(pc::time_ns now_ns, std::vector<int16_t>& stereo) {
  sum_.clear();
  for (size_t s = 0; s < sources_.size(); ++s) {
    pc::AudioSource& source = *sources_[s];
    BoxResampler& resampler = resamplers_[s];
    scratch_.clear();
    for (const pc::AudioEvent& event : source.events) {
      resampler.step(std::min(event.t, now_ns), event.level, scratch_);
    }
    if (!source.events.empty()) source.level = source.events.back().level;
    source.events.clear();
    resampler.advance_to(now_ns, scratch_);
    if (sum_.size() < scratch_.size()) sum_.resize(scratch_.size(), 0);
    for (size_t i = 0; i < scratch_.size(); ++i) sum_[i] += scratch_[i];
  }
  if (sources_.empty()) {
    // No device: silence at the same pace, so captures keep their length.
    const int64_t target = now_ns * rate_hz_ / 1'000'000'000;
    if (target > silent_samples_) sum_.assign(static_cast<size_t>(target - silent_samples_), 0);
    silent_samples_ = std::max(silent_samples_, target);
  }
  for (const int32_t v : sum_) {
    const int16_t clipped = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    stereo.push_back(clipped);
    stereo.push_back(clipped);
  }
}

void SpeakerMix::discard() {
  for (pc::AudioSource* source : sources_) {
    if (!source->events.empty()) source->level = source->events.back().level;
    source->events.clear();
  }
}

}  // namespace host
