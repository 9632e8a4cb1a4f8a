// Run-length decoding of PCX pixel data.
#include "effects/pcx_decoder.h"

#include <cstring>

namespace effects {

namespace {

void PutPixels(PcxDecoder& decoder, uint8_t value, uint32_t count, uint8_t* image) {
  const uint32_t room = kFontImageSize - decoder.written;
  const uint32_t stored = count < room ? count : room;
  std::memset(image + decoder.written, value, stored);
  decoder.written += stored;
  if (stored < count) decoder.overflowed = true;
}

}  // namespace

void DecodePcxBytes(PcxDecoder& decoder, const uint8_t* data, uint32_t count, uint8_t* image) {
  for (uint32_t n = 0; n < count; ++n) {
    const uint8_t b = data[n];
    if (decoder.awaitingValue) {
      PutPixels(decoder, b, decoder.runCount, image);
      decoder.awaitingValue = false;
    } else if (b >= 0xC0) {
      decoder.runCount = static_cast<uint8_t>(b - 192);
      decoder.awaitingValue = true;
    } else {
      PutPixels(decoder, b, 1, image);
    }
  }
}

}  // namespace effects
