// 8253/8254 programmable interval timer, channel 0 (ports 0x40 and 0x43), driving
// IRQ 0 at 1193182 Hz divided by its count.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace pc {

inline constexpr uint16_t kPitChannel0 = 0x40;
inline constexpr uint16_t kPitCommand = 0x43;
inline constexpr int64_t kPitClock_hz = 1193182;
inline constexpr uint8_t kPitIrq = 0;

class Pit final : public Device {
 public:
  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;
  void advance(time_ns now_ns) override;
  time_ns next_event_ns() const override { return next_irq_ns_; }
  bool timed() const override { return true; }

  // The period in clock ticks now in force (1..65536) and the one waiting for the
  // end of the current period (0 when none).
  uint32_t period_ticks() const { return period_; }
  uint32_t pending_period_ticks() const { return pending_; }
  double rate_hz() const { return static_cast<double>(kPitClock_hz) / period_; }
  // The counter value a latch command would capture now.
  uint16_t current_count() const;

  // The current period ends at next_event_ns(): the next one begins (or, in a one-shot
  // mode, counting stops). The request on IRQ 0 that the end makes is the caller's.
  void end_period() {
    start_tick_ += period_;
    if (!steady_) [[unlikely]] {
      end_changed_period();
      return;
    }
    next_edge_ += period_length_;
    next_irq_ns_ = next_edge_.ceiling();
  }

  static int64_t ticks_at(time_ns t);  // clock ticks elapsed at virtual time t
  // The first virtual time at which tick has passed.
  static time_ns time_of_tick(int64_t tick) {
    if (tick >= 0 && tick < kSafeTicks) {
      return (tick * kNsPerSecond + kPitClock_hz - 1) / kPitClock_hz;
    }
    return time_of_far_tick(tick);
  }

 private:
  static constexpr int64_t kSafeTicks = INT64_MAX / kNsPerSecond;  // about 2.5 hours of ticks
  static time_ns time_of_far_tick(int64_t tick);

  // A virtual time in exact fractions of a nanosecond: whole + part / kPitClock_hz. The
  // ends of periods, a whole number of clock ticks apart, are added up in these without
  // a division.
  struct ExactTime {
    time_ns whole = 0;
    int64_t part = 0;  // 0 .. kPitClock_hz - 1
    static ExactTime of_ticks(int64_t ticks);
    time_ns ceiling() const { return whole + (part != 0 ? 1 : 0); }
    ExactTime& operator+=(const ExactTime& other) {
      whole += other.whole;
      part += other.part;
      if (part >= kPitClock_hz) {
        part -= kPitClock_hz;
        ++whole;
      }
      return *this;
    }
  };

  // Schedules the end of the current period from its start (next_irq_ns_ is
  // time_of_tick(start_tick_ + period_)), or none when counting has stopped. Called
  // after every change of mode, count or counting.
  void schedule();
  // end_period where the period changes length or counting stops.
  void end_changed_period();
  void start_counting(uint32_t period);
  void take_count_byte(uint8_t value);

  uint8_t mode_ = 3;
  uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool write_high_next_ = false;
  bool read_high_next_ = false;
  bool waiting_for_count_ = false;  // a mode byte was written, counting stopped
  uint8_t count_low_ = 0;
  bool latched_ = false;
  uint16_t latch_ = 0;
  uint32_t period_ = 65536;
  uint32_t pending_ = 0;
  int64_t start_tick_ = 0;  // clock tick at which the current period began
  bool running_ = true;
  time_ns next_irq_ns_ = kNever;
  // Counting in a periodic mode with no new count waiting: each period as long as the
  // one before.
  bool steady_ = false;
  ExactTime next_edge_;      // the end of the current period, exactly
  ExactTime period_length_;  // period_ ticks as a time
};

}  // namespace pc
