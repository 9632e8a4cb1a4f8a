// The two pictures compiled into the program (generated at build time): 64000 pixel
// bytes followed by 768 palette bytes each.
#pragma once

#include <cstdint>

namespace art {

extern const uint8_t kMoon3256[64768];
extern const uint8_t kIv[64768];

}  // namespace art
