// The window's pacing to the audio queue or the wall clock, and its --stats figures.
#include "host/window/window_pacing.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

#include "host/speaker_mix.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace host {

namespace {

constexpr double kFramePeriod_s = 1000.0 / static_cast<double>(pc::kRefreshMilliHz);
// How many times a frame waits for the audio queue to come under its limit, at most.
constexpr int kMostLimitWaits = 8;

}  // namespace

void WindowPacing::pace(const SdlAudio& audio, size_t added_samples) {
  const pc::time_ns vt = pc::now_ns();
  const double added_ms = static_cast<double>(added_samples / 2) * 1000.0 / kSpeakerRate_hz;
  const std::optional<double> queue_ms =
      audio.is_open() ? std::optional<double>(audio.queued_ms()) : std::nullopt;
  const auto since_epoch = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  };
  const int64_t due_ns =
      pacer_.due_ns(vt - last_vt_, since_epoch(Clock::now()), queue_ms, added_ms);
  last_vt_ = vt;
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(due_ns)));
  // The device may have taken less than the schedule expected (its thread held up):
  // the queue still never passes its limit, though the wait is bounded.
  const double limit_ms = pacer_.settings().limit_ms;
  for (int wait = 0; audio.is_open() && wait < kMostLimitWaits; ++wait) {
    const double over_ms = audio.queued_ms() + added_ms - limit_ms;
    if (over_ms <= 0) break;
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(over_ms * 1000) + 500));
  }
  if (audio.is_open()) {
    const double queued_ms = audio.queued_ms() + added_ms;
    queue_sum_ms_ += queued_ms;
    queue_max_ms_ = std::max(queue_max_ms_, queued_ms);
    ++queue_samples_;
  }
  // Two frame periods or more since the last retrace: the frames between were never
  // shown in time.
  const Clock::time_point now = Clock::now();
  if (seen_retrace_) {
    const double gap =
        std::chrono::duration<double>(now - last_retrace_wall_).count() / kFramePeriod_s;
    if (gap >= 2) frames_missed_ += static_cast<uint64_t>(gap) - 1;
  }
  seen_retrace_ = true;
  last_retrace_wall_ = now;
}

void WindowPacing::restart() {
  pacer_ = AudioPacer(pacer_.settings());
  seen_retrace_ = false;
}

void WindowPacing::print_stats(const RunClock& clock, const SdlAudio& audio,
                               const std::string& display_path) const {
  const double virtual_s = static_cast<double>(pc::now_ns()) / 1e9;
  std::fprintf(stderr,
               "ironvalve: frames presented %llu, frames missed %llu, audio underruns %llu, "
               "audio queue average %.1f ms (max %.1f ms), CPU %.1f ms per virtual s "
               "(%.2f %% of one core), %.3f virtual s in %.3f wall s, %s\n",
               static_cast<unsigned long long>(frames_presented_),
               static_cast<unsigned long long>(frames_missed_),
               static_cast<unsigned long long>(audio.underruns()),
               queue_samples_ > 0 ? queue_sum_ms_ / static_cast<double>(queue_samples_) : 0.0,
               queue_max_ms_, virtual_s > 0 ? clock.cpu_seconds() * 1000 / virtual_s : 0.0,
               virtual_s > 0 ? clock.cpu_seconds() * 100 / virtual_s : 0.0, virtual_s,
               clock.wall_seconds(), display_path.c_str());
}

}  // namespace host
