// Which source pixels each output pixel of a scaled picture is made of, along one
// axis: the sharp integer pre-scale of prescale_factors, then a bilinear step to the
// final size, so that only the pixels at a source pixel's edges blend; and the blend
// of two rows by a tap's weight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct ScaleTap {
  int i0 = 0, i1 = 0;  // source pixels
  uint32_t w1 = 0;     // weight of i1, 0..255 (0: i0 alone)
  bool operator==(const ScaleTap&) const = default;
};

// One tap per output pixel, for `in` source pixels scaled to `out`.
std::vector<ScaleTap> scale_taps(int in, int out);

// out[i] = a[i] and b[i] mixed by a tap's weight w1 of b (out of 256), rounded, for n
// bytes. Applied to the bytes of 0x00RRGGBB words it mixes each colour alike.
void blend_bytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, uint32_t w1);

}  // namespace host
