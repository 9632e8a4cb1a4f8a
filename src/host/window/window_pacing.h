// The window's pacing and statistics: each retrace waits until it is due on the wall
// clock (following the audio queue, or the wall clock without sound), and the run's
// figures for --stats (frames presented and missed, the audio queue's level).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "host/run_stats.h"
#include "host/speakers/sdl_audio.h"
#include "host/window/audio_pacer.h"
#include "platform/device.h"

namespace host {

class WindowPacing {
 public:
  // At a retrace: waits until it is due, `added_samples` (stereo, at the speakers'
  // rate) being the sound this retrace brings to `audio`.
  void pace(const SdlAudio& audio, size_t added_samples);
  // After a pause: its wall time is no lateness, pacing starts afresh.
  void restart();
  // A frame went to the display.
  void count_presented() { ++frames_presented_; }
  // The --stats line on standard error; `display_path` says how frames were drawn.
  void print_stats(const RunClock& clock, const SdlAudio& audio,
                   const std::string& display_path) const;

 private:
  using Clock = std::chrono::steady_clock;

  AudioPacer pacer_;
  pc::time_ns last_vt_ = 0;
  Clock::time_point last_retrace_wall_;
  bool seen_retrace_ = false;

  // Frames presented: unchanged frames are not presented again.
  uint64_t frames_presented_ = 0;
  uint64_t frames_missed_ = 0;
  double queue_sum_ms_ = 0;
  uint64_t queue_samples_ = 0;
  double queue_max_ms_ = 0;
};

}  // namespace host
