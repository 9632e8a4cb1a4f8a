/*
 * Scales in two passes with per-axis tap tables. Each tap picks one or two source pixels and the
 * weight of the second. build_taps fills the tables only when a size changes, so repeated frames
 * of the same size reuse them. The first pass blends each source row across into rows_ as packed
 * words. The second pass blends those rows down into the destination, writing words straight into
 * it or, for RGB24, going through line_ and unpacking to bytes. All scratch state lives in the
 * object.
 */
#include "host/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/letterbox.h"

namespace host {

namespace {

// Blends two 0x00RRGGBB words, weight w of b out of 256, all three channels at once.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t wa = 256 - w;
  // Red and blue share one multiply. Each product is at most 255 × 256, so it fits in 16 bits and
  // the two channels never overlap. Adding 0x800080 rounds to nearest. For example, red 0 blended
  // with red 255 at w 128 gives (255·128 + 128) >> 8 = 128.
  const uint32_t red_blue = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t green = (((a & 0x00FF00) * wa + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
  return red_blue | green;
}

inline uint32_t pack(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

}  // namespace

void FrameScaler::build_taps(int in, int out, std::vector<Tap>& taps) {
  // Pre-scaled pixel p is taken to come from source pixel p / k.x. This maps the bilinear
  // positions back onto source pixels, so blends happen only across the boundary between two
  // source pixels.
  const PreScale k = prescale_factors(in, 1, out, 1);
  const int big = in * k.x;  // the pre-scaled size along this axis
  taps.resize(static_cast<size_t>(out));
  for (int o = 0; o < out; ++o) {
    // Centre of output pixel o in pre-scaled pixels.
    const double u = (o + 0.5) * big / out - 0.5;
    const double base = std::floor(u);
    // At the edges u falls outside the picture. For o = 0 in the example above, u is about −0.17
    // and base is −1, so both p0 and p1 clamp to 0 and the tap collapses to one pixel.
    const int p0 = std::clamp(static_cast<int>(base), 0, big - 1);
    const int p1 = std::clamp(static_cast<int>(base) + 1, 0, big - 1);
    const auto w1 = static_cast<uint32_t>(std::lround((u - base) * 256));
    Tap tap{p0 / k.x, p1 / k.x, w1};
    // Both pre-scaled pixels from one source pixel, or all weight on one: no blending.
    if (tap.i0 == tap.i1 || tap.w1 == 0) tap = {tap.i0, tap.i0, 0};
    // w1 rounds up to 256 when the fraction is at least 255.5/256. All the weight is then on i1,
    // and it stands alone.
    if (tap.w1 >= 256) tap = {tap.i1, tap.i1, 0};
    taps[static_cast<size_t>(o)] = tap;
  }
}

void FrameScaler::scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                        std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(out_w) * static_cast<size_t>(out_h) * 3);
  scale_into(rgb, in_w, in_h, out_w, out_h, out.data(), static_cast<size_t>(out_w) * 3,
             PixelLayout::kRgb24);
}

void FrameScaler::scale_into(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                             uint8_t* dst, size_t pitch, PixelLayout layout) {
  // A zero or negative size leaves dst untouched.
  if (in_w <= 0 || in_h <= 0 || out_w <= 0 || out_h <= 0) return;
  // The cached sizes start at 0 and every accepted size is positive, so the first call always
  // builds both tables.
  if (in_w != in_w_ || out_w != out_w_) build_taps(in_w, out_w, x_taps_);
  if (in_h != in_h_ || out_h != out_h_) build_taps(in_h, out_h, y_taps_);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h;

  // Across: every source row.
  const auto width = static_cast<size_t>(out_w);
  // One row of out_w words for each source row. The vertical pass indexes into it by source row.
  rows_.resize(width * static_cast<size_t>(in_h));
  for (int y = 0; y < in_h; ++y) {
    const uint8_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(in_w) * 3;
    uint32_t* out = &rows_[static_cast<size_t>(y) * width];
    for (const Tap& t : x_taps_) {
      // pack reads the R, G and B bytes into a 0x00RRGGBB word, the form blend expects.
      const uint32_t a = pack(src + t.i0 * 3);
      *out++ = t.w1 == 0 ? a : blend(a, pack(src + t.i1 * 3), t.w1);
    }
  }

  // Down: a row with the same taps as the row above is a copy of it.
  const bool words = layout == PixelLayout::kXrgb8888;
  const size_t row_bytes = width * (words ? 4 : 3);
  line_.resize(width);
  for (int y = 0; y < out_h; ++y) {
    const Tap& t = y_taps_[static_cast<size_t>(y)];
    uint8_t* row = dst + static_cast<size_t>(y) * pitch;
    // Identical taps give an identical row. The row one pitch above was written earlier in this
    // same call, so copying it is valid.
    if (y > 0 && t == y_taps_[static_cast<size_t>(y) - 1]) {
      std::memcpy(row, row - pitch, row_bytes);
      continue;
    }
    const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * width];
    const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * width];
    // XRGB output blends straight into the destination row. RGB24 output is built in line_ and
    // unpacked below.
    uint32_t* line = words ? reinterpret_cast<uint32_t*>(row) : line_.data();
    if (t.w1 == 0) {
      // width × 4 bytes is exactly one row of words.
      std::memcpy(line, a, width * 4);
    } else {
      for (size_t x = 0; x < width; ++x) line[x] = blend(a[x], b[x], t.w1);
    }
    // The word's high byte is red, so unpacking in this order gives the R, G, B byte order of
    // RGB24.
    if (!words) {
      for (size_t x = 0; x < width; ++x) {
        row[3 * x + 0] = static_cast<uint8_t>(line[x] >> 16);
        row[3 * x + 1] = static_cast<uint8_t>(line[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(line[x]);
      }
    }
  }
}

}  // namespace host
