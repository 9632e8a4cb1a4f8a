// What the sound devices send to the speakers: either each device's output level
// (unsigned 8-bit, 0x80 silence) with the virtual time it took that level, or, from a
// device that mixes by itself, 16-bit stereo PCM at the device's own rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

namespace pc {

struct AudioEvent {
  time_ns t;
  uint8_t level;
};

struct AudioSource {
  std::string name;
  uint8_t level = 0x80;            // level before the first pending event
  std::vector<AudioEvent> events;  // since the host last took them
};

// The sources of the machine's devices, in the order of its device list; valid until
// the next machine reset.
std::vector<AudioSource*> audio_sources();

// A run of stereo frames at one rate: frame i sounds from start_ns + i * 1e9 / rate_hz
// for one frame period. A device's streams follow one another in time; where one
// starts later than the one before it ends, the device was silent in between.
struct StereoStream {
  int rate_hz = 0;
  time_ns start_ns = 0;
  std::vector<int16_t> samples;  // interleaved left, right
  size_t frames() const { return samples.size() / 2; }
  time_ns end_ns() const {
    return start_ns + static_cast<time_ns>(frames()) * kNsPerSecond / rate_hz;
  }
};

class StereoSource {
 public:
  virtual ~StereoSource() = default;
  virtual const char* name() const = 0;
  // Renders up to the machine's present and hands over every frame made since the
  // last call, oldest stream first.
  virtual std::vector<StereoStream> take_streams() = 0;
};

// The stereo sources of the machine as configured (the wavetable card).
std::vector<StereoSource*> stereo_sources();

}  // namespace pc
