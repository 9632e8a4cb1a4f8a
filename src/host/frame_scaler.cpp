#include "host/frame_scaler.h"

#include <algorithm>
#include <cmath>

#include "host/letterbox.h"

namespace host {

void FrameScaler::build_taps(int in, int out, std::vector<Tap>& taps) {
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
    taps[static_cast<size_t>(o)] = {p0 / k.x, p1 / k.x, std::min<uint32_t>(w1, 256)};
  }
}

void FrameScaler::scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                        std::vector<uint8_t>& out) {
  if (in_w != in_w_ || out_w != out_w_) build_taps(in_w, out_w, x_taps_);
  if (in_h != in_h_ || out_h != out_h_) build_taps(in_h, out_h, y_taps_);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h;

  // Horizontal pass over every source row.
  const size_t row_len = static_cast<size_t>(out_w) * 3;
  rows_.resize(row_len * static_cast<size_t>(in_h));
  for (int y = 0; y < in_h; ++y) {
    const uint8_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(in_w) * 3;
    uint16_t* dst = &rows_[static_cast<size_t>(y) * row_len];
    for (const Tap& t : x_taps_) {
      const uint8_t* a = src + t.i0 * 3;
      const uint8_t* b = src + t.i1 * 3;
      for (int c = 0; c < 3; ++c) {
        *dst++ = static_cast<uint16_t>(a[c] * (256 - t.w1) + b[c] * t.w1);
      }
    }
  }
  // Vertical pass.
  out.resize(row_len * static_cast<size_t>(out_h));
  uint8_t* dst = out.data();
  for (const Tap& t : y_taps_) {
    const uint16_t* a = &rows_[static_cast<size_t>(t.i0) * row_len];
    const uint16_t* b = &rows_[static_cast<size_t>(t.i1) * row_len];
    if (t.i0 == t.i1 || t.w1 == 0) {
      for (size_t i = 0; i < row_len; ++i) *dst++ = static_cast<uint8_t>((a[i] + 128) >> 8);
    } else {
      for (size_t i = 0; i < row_len; ++i) {
        const uint32_t v = a[i] * (256 - t.w1) + b[i] * t.w1;
        *dst++ = static_cast<uint8_t>((v + 32768) >> 16);
      }
    }
  }
}

}  // namespace host
