// The interrupt controller as the sound code's interrupt handlers use it: the command
// port and the end-of-interrupt command they send before returning.
#pragma once

#include <cstdint>

namespace sound {

inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint8_t kEndOfInterrupt = 0x20;

}  // namespace sound
