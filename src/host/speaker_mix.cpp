// The box-filter resampling of the devices' levels and stereo streams into the speakers' mix.
#include "host/speaker_mix.h"

#include <algorithm>

namespace host {

void BoxResampler::advance_to(pc::time_ns t_ns, std::vector<int32_t>& out) {
  // Time is scaled by the rate, so one sample spans 10^9 units. At 48000 Hz, sample k covers the
  // scaled range [k * 10^9, (k + 1) * 10^9), which is about 20833 ns.
  const int64_t target = t_ns * rate_hz_;
  const int64_t level = static_cast<int64_t>(level_) - 128;
  // Every sample whose end the target has reached is completed and appended here.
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
  // The unfinished part of the current sample is carried in area_. A target at or before position_
  // adds nothing.
  if (target > position_) {
    area_ += level * (target - position_);
    position_ = target;
  }
}

void StereoResampler::add(pc::StereoStream&& stream) {
  if (stream.frames() == 0) return;
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    const pc::time_ns last_end = last.start_ns + last.end() * pc::kNsPerSecond / last.rate_hz;
    // A stream that carries on where the last one ended joins it (the ends are
    // rounded to whole nanoseconds).
    if (last.rate_hz == stream.rate_hz && stream.start_ns >= last_end - 1 &&
        stream.start_ns <= last_end + 1) {
      last.frames.insert(last.frames.end(), stream.samples.begin(), stream.samples.end());
      return;
    }
  }
  segments_.push_back({stream.rate_hz, stream.start_ns, std::move(stream.samples), 0});
}

bool StereoResampler::sample_at(const Segment& s, pc::time_ns t_ns, int32_t& left, int32_t& right) {
  if (t_ns < s.start_ns) return false;
  // For example, 30000 ns into a 44100 Hz segment gives scaled 1323000000. That is frame 1, and
  // the remainder gives a 16-bit fraction of 323000000 * 65536 / 10^9 = 21168.
  const int64_t scaled = (t_ns - s.start_ns) * s.rate_hz;  // frames x 10^9
  const int64_t index = scaled / pc::kNsPerSecond;
  // Frames before `dropped` are already erased, so a time that lands on them reads as silence.
  if (index < s.dropped || index >= s.end()) return false;
  const int64_t frac = (scaled % pc::kNsPerSecond) * 65536 / pc::kNsPerSecond;
  const int16_t* a = &s.frames[2 * static_cast<size_t>(index - s.dropped)];
  // The segment's last frame has no successor, so it holds its own value.
  const bool has_next = index + 1 < s.end();
  const int32_t next_left = has_next ? a[2] : a[0];
  const int32_t next_right = has_next ? a[3] : a[1];
  left = a[0] + static_cast<int32_t>(((next_left - a[0]) * frac) >> 16);
  right = a[1] + static_cast<int32_t>(((next_right - a[1]) * frac) >> 16);
  return true;
}

void StereoResampler::mix_into(int64_t first, size_t count, std::vector<int32_t>& sum) {
  size_t seg = 0;
  const auto device_time = [&](int64_t n, const Segment& s) {
    // Output sample n reads the device one frame of the segment's rate earlier than n / rate_hz_.
    return n * pc::kNsPerSecond / rate_hz_ - pc::kNsPerSecond / s.rate_hz;
  };
  for (size_t i = 0; i < count && !segments_.empty(); ++i) {
    const int64_t n = first + static_cast<int64_t>(i);
    // The segments follow one another in time: move on past those that have ended.
    while (seg + 1 < segments_.size() &&
           device_time(n, segments_[seg]) >= segments_[seg + 1].start_ns) {
      ++seg;
    }
    int32_t left = 0, right = 0;
    if (sample_at(segments_[seg], device_time(n, segments_[seg]), left, right)) {
      sum[2 * i] += left;
      sum[2 * i + 1] += right;
    }
  }
  if (segments_.empty()) return;
  // Keep only what the next sample may still read: its segment from its frame on.
  segments_.erase(segments_.begin(), segments_.begin() + static_cast<std::ptrdiff_t>(seg));
  Segment& s = segments_.front();
  const pc::time_ns next = device_time(first + static_cast<int64_t>(count), s);
  if (next > s.start_ns) {
    // `needed` is the frame index the next call's first sample starts at. Frames before it are
    // erased; that frame and the one after it, which interpolation reads, are kept.
    const int64_t needed = std::min((next - s.start_ns) * s.rate_hz / pc::kNsPerSecond, s.end());
    if (needed > s.dropped) {
      s.frames.erase(s.frames.begin(),
                     s.frames.begin() + static_cast<std::ptrdiff_t>(2 * (needed - s.dropped)));
      s.dropped = needed;
    }
  }
}

SpeakerMix::SpeakerMix(int rate_hz)
    : rate_hz_(rate_hz), sources_(pc::audio_sources()), stereo_sources_(pc::stereo_sources()) {
  // Each resampler is seeded with its source's current level. resamplers_[s] pairs with
  // sources_[s], and stereo_resamplers_[s] with stereo_sources_[s].
  for (pc::AudioSource* source : sources_) resamplers_.emplace_back(rate_hz, source->level);
  for (size_t i = 0; i < stereo_sources_.size(); ++i) stereo_resamplers_.emplace_back(rate_hz);
}

void SpeakerMix::drain(pc::time_ns now_ns, std::vector<int16_t>& stereo) {
  sum_.clear();
  for (size_t s = 0; s < sources_.size(); ++s) {
    pc::AudioSource& source = *sources_[s];
    BoxResampler& resampler = resamplers_[s];
    scratch_.clear();
    for (const pc::AudioEvent& event : source.events) {
      // Event times are clamped to now_ns, so no sample past now is completed. Each event is
      // applied as a step in the level.
      resampler.step(std::min(event.t, now_ns), event.level, scratch_);
    }
    // The source is left holding its last level for whatever reads it after the events are
    // cleared.
    if (!source.events.empty()) source.level = source.events.back().level;
    source.events.clear();
    resampler.advance_to(now_ns, scratch_);
    // sum_ grows to the longest output among the sources; any shorter output adds only into its
    // own leading entries.
    if (sum_.size() < scratch_.size()) sum_.resize(scratch_.size(), 0);
    for (size_t i = 0; i < scratch_.size(); ++i) sum_[i] += scratch_[i];
  }
  if (sources_.empty()) {
    // No device: silence at the same pace, so captures keep their length.
    const int64_t target = now_ns * rate_hz_ / pc::kNsPerSecond;
    // Silence covers the samples from the last count up to the target, so the total follows
    // virtual time.
    if (target > silent_samples_) sum_.assign(static_cast<size_t>(target - silent_samples_), 0);
    silent_samples_ = std::max(silent_samples_, target);
  }
  // With stereo sources present, the level sum goes out through drain_stereo instead of the mono
  // path below.
  if (!stereo_sources_.empty()) {
    drain_stereo(now_ns, stereo);
    return;
  }
  for (const int32_t v : sum_) {
    const int16_t clipped = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    stereo.push_back(clipped);
    stereo.push_back(clipped);
  }
}

void SpeakerMix::drain_stereo(pc::time_ns now_ns, std::vector<int16_t>& stereo) {
  const int64_t target = now_ns * rate_hz_ / pc::kNsPerSecond;
  // The count is the larger of the level samples made and the samples due since stereo_done_. This
  // way stereo sound still advances when the level sum is empty.
  const size_t count =
      std::max(sum_.size(), static_cast<size_t>(std::max<int64_t>(target - stereo_done_, 0)));
  stereo_sum_.assign(2 * count, 0);
  for (size_t i = 0; i < sum_.size(); ++i) {
    stereo_sum_[2 * i] = sum_[i];
    stereo_sum_[2 * i + 1] = sum_[i];
  }
  for (size_t s = 0; s < stereo_sources_.size(); ++s) {
    for (pc::StereoStream& stream : stereo_sources_[s]->take_streams()) {
      stereo_resamplers_[s].add(std::move(stream));
    }
    stereo_resamplers_[s].mix_into(stereo_done_, count, stereo_sum_);
  }
  // stereo_done_ makes the next call's first sample number continue from here.
  stereo_done_ += static_cast<int64_t>(count);
  for (const int32_t v : stereo_sum_)
    stereo.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
}

void SpeakerMix::discard() {
  // Events are thrown away without advancing the resamplers; only each source's level is brought
  // up to its last event.
  for (pc::AudioSource* source : sources_) {
    if (!source->events.empty()) source->level = source->events.back().level;
    source->events.clear();
  }
  for (pc::StereoSource* source : stereo_sources_) source->take_streams();
}

}  // namespace host
