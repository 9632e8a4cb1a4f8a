// The timer's counting, latches and modes, and the IRQ 0 edges it schedules.
#include "platform/pit.h"

#include "platform/device_table.h"
#include "platform/machine.h"

namespace pc {

namespace {
__extension__ using i128 = __int128;
}  // namespace

int64_t Pit::ticks_at(time_ns t) {
  return static_cast<int64_t>((static_cast<i128>(t) * kPitClock_hz) / kNsPerSecond);
}

time_ns Pit::time_of_far_tick(int64_t tick) {
  const i128 num = static_cast<i128>(tick) * kNsPerSecond;
  return static_cast<time_ns>((num + kPitClock_hz - 1) / kPitClock_hz);
}

Pit::ExactTime Pit::ExactTime::of_ticks(int64_t ticks) {
  const i128 num = static_cast<i128>(ticks) * kNsPerSecond;
  return {static_cast<time_ns>(num / kPitClock_hz), static_cast<int64_t>(num % kPitClock_hz)};
}

void Pit::schedule() {
  steady_ = running_ && pending_ == 0 && (mode_ == 2 || mode_ == 3);
  if (!running_) {
    next_irq_ns_ = kNever;
    return;
  }
  next_edge_ = ExactTime::of_ticks(start_tick_ + period_);
  period_length_ = ExactTime::of_ticks(period_);
  next_irq_ns_ = next_edge_.ceiling();
}

void Pit::end_changed_period() {
  if (pending_ != 0) {
    period_ = pending_;
    pending_ = 0;
  }
  if (mode_ != 2 && mode_ != 3) running_ = false;  // one-shot modes
  schedule();
}

std::string_view Pit::title() const {
  return kPitDevice.title;
}

std::vector<PortRange> Pit::ports() const {
  return kPitDevice.ports_at(0);
}

void Pit::reset() {
  // As the BIOS leaves it: mode 3, low-then-high access, count 0 (65536), running.
  mode_ = 3;
  access_ = 3;
  write_high_next_ = false;
  read_high_next_ = false;
  waiting_for_count_ = false;
  latched_ = false;
  pending_ = 0;
  period_ = 65536;
  start_tick_ = 0;
  running_ = true;
  schedule();
}

void Pit::start_counting(uint32_t period) {
  period_ = period;
  pending_ = 0;
  start_tick_ = ticks_at(machine().now()) + 1;  // loads on the next clock
  running_ = true;
  schedule();
  machine().reschedule();
}

uint16_t Pit::current_count() const {
  if (!running_) return static_cast<uint16_t>(period_);
  const int64_t elapsed = ticks_at(machine().now()) - start_tick_;
  if (elapsed < 0) return static_cast<uint16_t>(period_);
  uint32_t value;
  if (mode_ == 3 && period_ >= 2) {
    // Square wave: the counter runs down by 2 twice per period.
    const uint32_t half = period_ / 2;
    value = period_ - 2 * static_cast<uint32_t>(elapsed % half);
  } else {
    value = period_ - static_cast<uint32_t>(elapsed % period_);
  }
  return static_cast<uint16_t>(value);  // 65536 reads as 0
}

uint8_t Pit::read_port(uint16_t port) {
  if (port != kPitChannel0) return 0xFF;
  const uint16_t value = latched_ ? latch_ : current_count();
  uint8_t byte;
  if (access_ == 1) {
    byte = static_cast<uint8_t>(value & 0xFF);
    latched_ = false;
  } else if (access_ == 2) {
    byte = static_cast<uint8_t>(value >> 8);
    latched_ = false;
  } else {
    byte = read_high_next_ ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
    if (read_high_next_) latched_ = false;
    read_high_next_ = !read_high_next_;
  }
  return byte;
}

void Pit::take_count_byte(uint8_t value) {
  uint32_t count;
  if (access_ == 1) {
    count = value;
  } else if (access_ == 2) {
    count = static_cast<uint32_t>(value) << 8;
  } else if (!write_high_next_) {
    count_low_ = value;
    write_high_next_ = true;
    return;
  } else {
    write_high_next_ = false;
    count = (static_cast<uint32_t>(value) << 8) | count_low_;
  }
  if (count == 0) count = 65536;
  if (waiting_for_count_ || !running_ || (mode_ != 2 && mode_ != 3)) {
    waiting_for_count_ = false;
    start_counting(count);
  } else {
    // A new count without a mode byte takes effect when the current period ends.
    pending_ = count;
    steady_ = false;
  }
}

void Pit::write_port(uint16_t port, uint8_t value) {
  if (port == kPitChannel0) {
    take_count_byte(value);
    return;
  }
  if (port != kPitCommand) return;
  if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // counter latch
    if (!latched_) {
      latch_ = current_count();
      latched_ = true;
      read_high_next_ = false;
    }
    return;
  }
  access_ = access;
  mode_ = (value >> 1) & 7;
  if (mode_ > 5) mode_ -= 4;  // modes 6 and 7 are 2 and 3
  write_high_next_ = false;
  read_high_next_ = false;
  latched_ = false;
  waiting_for_count_ = true;
  running_ = false;
  schedule();
  machine().reschedule();
}

void Pit::advance(time_ns now_ns) {
  while (running_ && next_irq_ns_ <= now_ns) {
    machine().raise_irq(kPitIrq);
    end_period();
  }
}

}  // namespace pc
