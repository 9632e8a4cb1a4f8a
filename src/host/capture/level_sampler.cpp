#include "host/capture/level_sampler.h"

#include <cstdio>

#include "platform/pit.h"

namespace irvplay {

namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

uint32_t TimerDivisor(uint16_t rate_hz) {
  const uint32_t divisor = (static_cast<uint32_t>(pc::kPitClock_hz) / rate_hz) & 0xFFFF;
  return divisor == 0 ? 65536 : divisor;
}

uint32_t RealRate_hz(uint16_t rate_hz) {
  const uint32_t divisor = TimerDivisor(rate_hz);
  return static_cast<uint32_t>((pc::kPitClock_hz + divisor / 2) / divisor);
}

LevelSampler::LevelSampler(pc::time_ns first_ns, uint32_t divisor, uint8_t level)
    : first_ns_(first_ns), divisor_(divisor), level_(level), next_ns_(sample_time(0)) {
  next_rest_ = static_cast<int64_t>(divisor_) * 1'000'000'000 % (2 * pc::kPitClock_hz);
}

pc::time_ns LevelSampler::sample_time(int64_t k) const {
  // first + (k + 1/2) * divisor / clock seconds, in integers that cannot overflow.
  const int64_t half_ticks = (2 * k + 1) * static_cast<int64_t>(divisor_);
  const int64_t half_clock = 2 * pc::kPitClock_hz;
  return first_ns_ + half_ticks / half_clock * 1'000'000'000 +
         half_ticks % half_clock * 1'000'000'000 / half_clock;
}

void LevelSampler::take(pc::AudioSource& source, pc::time_ns until_ns, std::vector<uint8_t>& out) {
  if (pending_pos_ == pending_.size()) {
    pending_.clear();
    pending_pos_ = 0;
  }
  pending_.insert(pending_.end(), source.events.begin(), source.events.end());
  source.events.clear();
  // From one reading time to the next: divisor / clock seconds, kept exact.
  const int64_t half_clock = 2 * pc::kPitClock_hz;
  const int64_t period_scaled = 2 * static_cast<int64_t>(divisor_) * 1'000'000'000;
  const int64_t period_ns = period_scaled / half_clock;
  const int64_t period_rest = period_scaled % half_clock;
  while (next_ns_ < until_ns) {
    while (pending_pos_ < pending_.size() && pending_[pending_pos_].t <= next_ns_) {
      level_ = pending_[pending_pos_++].level;
    }
    out.push_back(level_);
    ++next_;
    next_ns_ += period_ns;
    next_rest_ += period_rest;
    if (next_rest_ >= half_clock) {
      next_rest_ -= half_clock;
      ++next_ns_;
    }
  }
  source.level = level_;
}

bool WriteWav8(const std::string& path, uint32_t rate_hz, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> header;
  const auto data_bytes = static_cast<uint32_t>(samples.size());
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutLe(header, 36 + data_bytes + (data_bytes & 1), 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(header, 16, 4);       // format chunk size
  PutLe(header, 1, 2);        // PCM
  PutLe(header, 1, 2);        // mono
  PutLe(header, rate_hz, 4);  // sample rate
  PutLe(header, rate_hz, 4);  // bytes per second
  PutLe(header, 1, 2);        // block align
  PutLe(header, 8, 2);        // bits per sample
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutLe(header, data_bytes, 4);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  ok = ok && std::fwrite(samples.data(), 1, samples.size(), f) == samples.size();
  if (ok && (data_bytes & 1) != 0) ok = std::fputc(0x80, f) != EOF;  // chunks are word-aligned
  return std::fclose(f) == 0 && ok;
}

}  // namespace irvplay
