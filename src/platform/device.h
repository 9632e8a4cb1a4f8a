// The shape every device of the virtual PC has: reset, the ports it answers,
// and what it does when virtual time passes.
#pragma once

#include <cstdint>

namespace pc {

using time_ns = int64_t;
inline constexpr time_ns kNever = INT64_MAX;

class Device {
 public:
  virtual ~Device() = default;
  // Back to the power-on state.
  virtual void reset() = 0;
  // Port accesses routed to this device by the I/O bus.
  virtual uint8_t read_port(uint16_t port) = 0;
  virtual void write_port(uint16_t port, uint8_t value) = 0;
  // Virtual time has reached now_ns; do whatever falls due.
  virtual void advance(time_ns now_ns) { (void)now_ns; }
  // The next virtual time at which advance() has something to do.
  virtual time_ns next_event_ns() const { return kNever; }
  // Whether the device ever has events of its own (the machine asks only those).
  virtual bool timed() const { return false; }
};

}  // namespace pc
