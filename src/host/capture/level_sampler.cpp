// Sampling a sound device's level once per timer period, and the 8-bit WAV of those levels.
#include "host/capture/level_sampler.h"

#include "host/capture/wav_writer.h"
#include "platform/pit.h"

namespace host {

uint32_t timer_rate_hz(uint32_t period_ticks) {
  // The rate is rounded to the nearest hertz by adding half the divisor before dividing.
  // period_ticks must not be 0.
  return static_cast<uint32_t>((pc::kPitClock_hz + period_ticks / 2) / period_ticks);
}

LevelSampler::LevelSampler(pc::time_ns first_ns, uint32_t period_ticks, uint8_t level)
    : first_ns_(first_ns), period_ticks_(period_ticks), level_(level), next_ns_(sample_time(0)) {
  // This is the part of sample_time(0) below a whole nanosecond, counted in 1/(2 * clock) ns.
  // take() adds to it each period, so the reading times never drift.
  next_rest_ = static_cast<int64_t>(period_ticks_) * pc::kNsPerSecond % (2 * pc::kPitClock_hz);
}

pc::time_ns LevelSampler::sample_time(int64_t k) const {
  // first + (k + 1/2) * period / clock seconds, in integers that cannot overflow.
  const int64_t half_ticks = (2 * k + 1) * static_cast<int64_t>(period_ticks_);
  const int64_t half_clock = 2 * pc::kPitClock_hz;
  return first_ns_ + half_ticks / half_clock * pc::kNsPerSecond +
         half_ticks % half_clock * pc::kNsPerSecond / half_clock;
}

void LevelSampler::take(pc::AudioSource& source, pc::time_ns until_ns, std::vector<uint8_t>& out) {
  // Only fully consumed changes are dropped. Changes that come after this call's last reading time
  // stay queued for the next call.
  if (pending_pos_ == pending_.size()) {
    pending_.clear();
    pending_pos_ = 0;
  }
  pending_.insert(pending_.end(), source.events.begin(), source.events.end());
  source.events.clear();
  // From one reading time to the next: period / clock seconds, kept exact.
  const int64_t half_clock = 2 * pc::kPitClock_hz;
  // One period is 2 * period * 1e9 / (2 * clock) ns, split into whole nanoseconds and a remainder
  // in the same units as next_rest_.
  const int64_t period_scaled = 2 * static_cast<int64_t>(period_ticks_) * pc::kNsPerSecond;
  const int64_t period_ns = period_scaled / half_clock;
  const int64_t period_rest = period_scaled % half_clock;
  while (next_ns_ < until_ns) {
    // A change stamped exactly at a reading time counts for that reading.
    while (pending_pos_ < pending_.size() && pending_[pending_pos_].t <= next_ns_) {
      level_ = pending_[pending_pos_++].level;
    }
    out.push_back(level_);
    ++next_;
    next_ns_ += period_ns;
    next_rest_ += period_rest;
    // Once the remainders add up to a whole nanosecond, it carries into next_ns_.
    if (next_rest_ >= half_clock) {
      next_rest_ -= half_clock;
      ++next_ns_;
    }
  }
  // The source is left showing the level of the last reading.
  source.level = level_;
}

bool write_levels_wav(const std::string& path, uint32_t period_ticks,
                      const std::vector<uint8_t>& levels, bool replace) {
  WavWriter wav;
  if (!wav.open(path, static_cast<int>(timer_rate_hz(period_ticks)), 1, SampleWidth::k8Bit,
                replace)) {
    return false;
  }
  wav.write(levels);
  // Success depends on the close as well, so an error that appears only at close is reported.
  return wav.close();
}

}  // namespace host
