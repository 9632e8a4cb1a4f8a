// The ROM fonts, converted at build time from the system console fonts to code
// page 437, and the code page's Unicode mapping.
#pragma once

#include <cstdint>

namespace pc::fonts {

extern const uint8_t kFont8x8[256 * 8];    // 8 bytes per character, bit 7 leftmost
extern const uint8_t kFont8x16[256 * 16];  // 16 bytes per character

}  // namespace pc::fonts
