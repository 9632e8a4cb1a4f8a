// The pacer against a simulated audio device that takes 1024-frame blocks at 48 kHz
// from its queue, on a clock a little off from the wall clock, while the host wakes a
// little late at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/window/audio_pacer.h"

namespace {

constexpr double kFrame_ms = 1000.0 / 70.086;
constexpr double kBlock_ms = 1024 * 1000.0 / 48000;

struct Outcome {
  int underruns = 0;  // blocks taken after the start with less than a block queued
  double mean_queue_ms = 0;
  double max_queue_ms = 0;
  int late_frames = 0;  // two frame periods or more between wake-ups
};

Outcome simulate(double device_drift, double wake_jitter_ms, double seconds) {
  host::AudioPacer pacer;
  uint32_t random = 12345;
  const auto jitter_ms = [&] {
    random = random * 1664525u + 1013904223u;
    return wake_jitter_ms * static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
  };
  const auto ns = [](double ms) { return static_cast<int64_t>(ms * 1e6); };
  Outcome out;
  double now_ms = 0, queue_ms = 0, next_pull_ms = 0, last_wake_ms = 0, sum = 0;
  bool playing = false;
  const int frames = static_cast<int>(seconds * 1000 / kFrame_ms);
  for (int f = 0; f < frames; ++f) {
    const double due_ms =
        static_cast<double>(pacer.due_ns(ns(kFrame_ms), ns(now_ms), queue_ms, kFrame_ms)) / 1e6;
    const double wake_ms = std::max(now_ms, due_ms) + jitter_ms();
    while (playing && next_pull_ms <= wake_ms) {
      if (queue_ms < kBlock_ms - 1e-9) ++out.underruns;
      queue_ms = std::max(0.0, queue_ms - kBlock_ms);
      next_pull_ms += kBlock_ms * (1 + device_drift);
    }
    if (f > 0 && wake_ms - last_wake_ms >= 2 * kFrame_ms) ++out.late_frames;
    last_wake_ms = now_ms = wake_ms;
    queue_ms += kFrame_ms;
    if (!playing && queue_ms >= 30) {  // the device starts with some sound queued
      playing = true;
      next_pull_ms = now_ms;
    }
    sum += queue_ms;
    out.max_queue_ms = std::max(out.max_queue_ms, queue_ms);
    now_ms += 0.3;  // the frame's own work
  }
  out.mean_queue_ms = sum / frames;
  return out;
}

TEST(AudioPacer, KeepsTheQueueFedAndBelowTheLimitWhateverTheDeviceClock) {
  for (const double drift : {-0.03, -0.01, 0.0, 0.02, 0.04}) {
    for (const double jitter : {0.0, 3.0}) {
      SCOPED_TRACE("drift " + std::to_string(drift) + ", jitter " + std::to_string(jitter));
      const Outcome o = simulate(drift, jitter, 600);
      EXPECT_EQ(o.underruns, 0);
      EXPECT_LE(o.max_queue_ms, 60.0);
      EXPECT_GT(o.mean_queue_ms, 35.0);
      EXPECT_LT(o.mean_queue_ms, 47.0);
      EXPECT_EQ(o.late_frames, 0);
    }
  }
}

TEST(AudioPacer, WithoutSoundFollowsTheWallClockExactly) {
  host::AudioPacer pacer;
  const int64_t frame_ns = 14'268'184;
  EXPECT_EQ(pacer.due_ns(frame_ns, 1'000, std::nullopt, 0), 1'000);  // the first: at once
  for (int f = 1; f <= 1000; ++f) {
    ASSERT_EQ(pacer.due_ns(frame_ns, 1'000 + frame_ns * f - 5'000, std::nullopt, 0),
              1'000 + frame_ns * f);
  }
  EXPECT_DOUBLE_EQ(pacer.rate(), 1.0);
}

TEST(AudioPacer, StartsAfreshWhenFarBehindAndWaitsWhenTheQueueIsFull) {
  host::AudioPacer pacer;
  const int64_t frame_ns = 14'000'000;
  pacer.due_ns(frame_ns, 0, std::nullopt, 0);
  // Stopped in a debugger for a second: no rush of frames to catch up.
  EXPECT_EQ(pacer.due_ns(frame_ns, 1'000'000'000, std::nullopt, 0), 1'000'000'000);
  // 55 ms queued and 14 ms to add: 9 ms over the limit, so not before 9 ms from now.
  const int64_t now = 1'001'000'000;
  EXPECT_GE(pacer.due_ns(frame_ns, now, 55.0, 14.0), now + 9'000'000);
}

}  // namespace
