// What the sound devices send to the speakers: each device's output level (unsigned
// 8-bit, 0x80 silence) with the virtual time it took that level.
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

}  // namespace pc
