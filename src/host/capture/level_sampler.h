// What a sound device played, one byte per output sample: the device's level read
// once in the middle of every period of the timer that drives it (irvplay's render).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_out.h"

namespace host {

class LevelSampler {
 public:
  // The first sample interrupt came at first_ns; the timer counts `period_ticks`
  // clock ticks per sample.
  LevelSampler(pc::time_ns first_ns, uint32_t period_ticks, uint8_t level);

  // Takes the source's pending level changes and appends the level of every sample
  // whose reading time lies before until_ns.
  void take(pc::AudioSource& source, pc::time_ns until_ns, std::vector<uint8_t>& out);

  // The reading time of sample k: half a period after its interrupt.
  pc::time_ns sample_time(int64_t k) const;

 private:
  pc::time_ns first_ns_;
  uint32_t period_ticks_;
  uint8_t level_;
  int64_t next_ = 0;                     // the next sample to read
  pc::time_ns next_ns_ = 0;              // its reading time, and the part of a nanosecond beyond it
  int64_t next_rest_ = 0;                // in 1 / (2 * clock) ns
  std::vector<pc::AudioEvent> pending_;  // changes not yet passed
  size_t pending_pos_ = 0;
};

// The rate of a timer counting period_ticks clock ticks, to whole hertz (15104 for
// the 79 ticks of a timer set for 15000 Hz).
uint32_t timer_rate_hz(uint32_t period_ticks);

// The levels as an 8-bit unsigned mono WAV file at the rate of a timer counting
// period_ticks; a file of that name is replaced only when `replace` (--force). False
// when it cannot be written.
[[nodiscard]] bool write_levels_wav(const std::string& path, uint32_t period_ticks,
                                    const std::vector<uint8_t>& levels, bool replace = false);

}  // namespace host
