// When the next frame is due on the wall clock, so that virtual time follows the
// audio device. The device takes the queued sound in whole blocks, so its queue is a
// sawtooth; the pacer follows the queue's smoothed level towards a target, moving the
// schedule a little every frame and learning the device's real rate (a proportional
// and an integral term), and never lets the queue pass its limit. Without sound it
// follows the wall clock.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

class AudioPacer {
 public:
  struct Settings {
    double target_ms = 40.0;  // the queue as a frame begins (its sound not yet added)
    double limit_ms = 60.0;   // the queue with a frame's sound added, at most
    double smoothing = 0.05;  // how fast the level estimate follows, per frame
    double gain = 0.1;        // ms of schedule moved per ms of error, per frame
    double rate_gain = 1e-4;  // change of the rate per ms of error, per frame
    double max_rate_change = 0.05;
    int64_t max_lag_ns = 250'000'000;  // further behind than this: start afresh
  };

  AudioPacer() = default;
  explicit AudioPacer(const Settings& settings) : settings_(settings) {}

  // The wall time (ns) at which the frame that ends `virtual_ns` of virtual time after
  // the previous one is due. now_ns: the wall clock now. queue_ms: what the device
  // still has to play (none without sound); added_ms: the sound this frame adds.
  int64_t due_ns(int64_t virtual_ns, int64_t now_ns, std::optional<double> queue_ms,
                 double added_ms);
  // Wall seconds per virtual second, as learnt.
  double rate() const { return rate_; }
  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  bool started_ = false;
  int64_t due_ns_ = 0;
  double due_rest_ns_ = 0;  // the part of a nanosecond the schedule carries
  double rate_ = 1.0;
  double level_ms_ = 0;
};

}  // namespace host
