// Run-length decoding of 8-bit PCX pixel data into a 64000-byte image.
#pragma once

#include <cstdint>

namespace effects {

inline constexpr uint32_t kFontImageSize = 64000;

// Decoding may be fed in pieces: a run whose value byte is in the next piece carries over.
struct PcxDecoder {
  uint32_t written = 0;     // pixels stored so far, at most kFontImageSize
  bool overflowed = false;  // the data decoded to more pixels than the image holds
  uint8_t runCount = 0;     // count of a run whose value byte is still to come
  bool awaitingValue = false;
};

// Decodes `count` bytes: a byte of 0xC0 or above starts a run of (byte - 192) copies of
// the next byte (a count of 0 writes nothing); any other byte is one pixel. Pixels go
// to image[0], image[1], ...; those past kFontImageSize are dropped.
void DecodePcxBytes(PcxDecoder& decoder, const uint8_t* data, uint32_t count, uint8_t* image);

}  // namespace effects
