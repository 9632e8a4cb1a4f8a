// The taps of a scaled axis, worked out once per size, and a row blended by them.
#include "host/picture/scale_taps.h"

#include <algorithm>
#include <cmath>

#include "host/picture/letterbox.h"

namespace host {

std::vector<ScaleTap> scale_taps(int in, int out) {
  std::vector<ScaleTap> taps;
  if (in <= 0 || out <= 0) return taps;
  const PreScale k = prescale_factors(in, 1, out, 1);
  const int big = in * k.x;  // the pre-scaled size along this axis
  taps.resize(static_cast<size_t>(out));
  for (int o = 0; o < out; ++o) {
    // Centre of output pixel o in pre-scaled pixels.
    const double u = (o + 0.5) * big / out - 0.5;
    const double base = std::floor(u);
    const int p0 = std::clamp(static_cast<int>(base), 0, big - 1);
    const int p1 = std::clamp(static_cast<int>(base) + 1, 0, big - 1);
    const auto w1 = static_cast<uint32_t>(std::lround((u - base) * 256));
    ScaleTap tap{p0 / k.x, p1 / k.x, w1};
    // Both pre-scaled pixels from one source pixel, or all weight on one: no blending.
    if (tap.i0 == tap.i1 || tap.w1 == 0) tap = {tap.i0, tap.i0, 0};
    if (tap.w1 >= 256) tap = {tap.i1, tap.i1, 0};
    taps[static_cast<size_t>(o)] = tap;
  }
  return taps;
}

// The weights add up to 256, so every sum fits 16 bits: written so that the compiler
// can use vector instructions.
void blend_bytes(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out,
                 size_t n, uint32_t w1) {
  const auto wb = static_cast<uint16_t>(w1);
  const auto wa = static_cast<uint16_t>(256 - w1);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 0x80) >> 8);
  }
}

}  // namespace host
