// The shape every device of the virtual PC has: power-on reset, its title in
// messages, the I/O ranges it answers, port reads and writes, what it does when
// virtual time passes and, for a sound device, what it sends to the speakers. The
// machine wires every device the same way from these alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

using time_ns = int64_t;
inline constexpr time_ns kNever = INT64_MAX;

struct AudioSource;
class StereoSource;

// `count` consecutive I/O ports from `first`.
struct PortRange {
  uint16_t first;
  uint16_t count;
};

class Device {
 public:
  virtual ~Device() = default;
  // Back to the power-on state.
  virtual void reset() = 0;
  // What messages call the device ("wavetable card").
  virtual std::string_view title() const = 0;
  // The I/O ports the device answers; the machine routes their accesses to it.
  virtual std::vector<PortRange> ports() const = 0;
  virtual uint8_t read_port(uint16_t port) = 0;
  virtual void write_port(uint16_t port, uint8_t value) = 0;
  // Virtual time has reached now_ns; do whatever falls due.
  virtual void advance(time_ns now_ns);
  // The next virtual time at which advance() has something to do.
  virtual time_ns next_event_ns() const;
  // Whether the device ever has events of its own (the machine asks only those).
  virtual bool timed() const;
  // What the device sends to the speakers; nullptr for a silent device.
  virtual AudioSource* audio_source();
  // What a device that mixes by itself sends to the speakers (nullptr: nothing).
  virtual StereoSource* stereo_source();
};

}  // namespace pc
