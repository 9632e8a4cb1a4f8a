// The pacer's sum: when the next frame is due from the audio queue's level or the wall clock.
#include "host/window/audio_pacer.h"

#include <algorithm>
#include <cmath>

namespace host {

int64_t AudioPacer::due_ns(int64_t virtual_ns, int64_t now_ns, std::optional<double> queue_ms,
                           double added_ms) {
  if (!started_ || now_ns - due_ns_ > settings_.max_lag_ns) {
    // The first frame, or too far behind to catch up: from here, afresh.
    if (!started_) level_ms_ = settings_.target_ms;
    started_ = true;
    due_ns_ = now_ns;
    due_rest_ns_ = 0;
    return due_ns_;
  }
  double step_ns = static_cast<double>(virtual_ns) * rate_;
  if (queue_ms) {
    level_ms_ += (*queue_ms - level_ms_) * settings_.smoothing;
    const double error_ms = level_ms_ - settings_.target_ms;
    // A queue above the target means the frames come too fast: later, and slower.
    rate_ = std::clamp(rate_ + error_ms * settings_.rate_gain, 1.0 - settings_.max_rate_change,
                       1.0 + settings_.max_rate_change);
    step_ns += error_ms * settings_.gain * 1e6;
  }
  step_ns += due_rest_ns_;
  const double whole_ns = std::floor(step_ns);
  due_rest_ns_ = step_ns - whole_ns;
  due_ns_ += static_cast<int64_t>(whole_ns);
  if (queue_ms) {
    const double over_ms = *queue_ms + added_ms - settings_.limit_ms;
    if (over_ms > 0) {
      due_ns_ = std::max(due_ns_, now_ns + static_cast<int64_t>(over_ms * 1e6));
      due_rest_ns_ = 0;
    }
  }
  return due_ns_;
}

}  // namespace host
