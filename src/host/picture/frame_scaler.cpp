// Scaling a picture: integer pixel replication, then bilinear filtering, row by row.
#include "host/picture/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/picture/letterbox.h"

namespace host {

namespace {

// Blends two 0x00RRGGBB words, weight w of b out of 256, all three channels at once.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t wa = 256 - w;
  const uint32_t red_blue = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t green = (((a & 0x00FF00) * wa + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
  return red_blue | green;
}

// Rows of bytes at once (the weights add up to 256, so every sum fits 16 bits),
// written so that the compiler can use vector instructions. On 0x00RRGGBB words it
// gives the same result as blend() on each.
void blend_bytes(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out,
                 size_t n, uint32_t w) {
  const auto wb = static_cast<uint16_t>(w);
  const auto wa = static_cast<uint16_t>(256 - w);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 0x80) >> 8);
  }
}

void pack_row(const uint8_t* __restrict rgb, uint32_t* __restrict out, size_t n) {
  for (size_t x = 0; x < n; ++x, rgb += 3) {
    out[x] = (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
  }
}

void unpack_row(const uint32_t* __restrict words, uint8_t* __restrict rgb, size_t n) {
  for (size_t x = 0; x < n; ++x, rgb += 3) {
    rgb[0] = static_cast<uint8_t>(words[x] >> 16);
    rgb[1] = static_cast<uint8_t>(words[x] >> 8);
    rgb[2] = static_cast<uint8_t>(words[x]);
  }
}

// Each word k times over: the whole row across when the width is an exact multiple.
template <int K>
void replicate_row(const uint32_t* __restrict in, uint32_t* __restrict out, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    for (int k = 0; k < K; ++k) out[x * K + static_cast<size_t>(k)] = in[x];
  }
}

void replicate_row(const uint32_t* in, uint32_t* out, size_t n, int factor) {
  switch (factor) {
    case 1:
      std::memcpy(out, in, n * 4);
      break;
    case 2:
      replicate_row<2>(in, out, n);
      break;
    case 3:
      replicate_row<3>(in, out, n);
      break;
    case 4:
      replicate_row<4>(in, out, n);
      break;
    default:
      for (size_t x = 0; x < n * static_cast<size_t>(factor); ++x) out[x] = in[x / factor];
      break;
  }
}

}  // namespace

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
    Tap tap{p0 / k.x, p1 / k.x, w1};
    // Both pre-scaled pixels from one source pixel, or all weight on one: no blending.
    if (tap.i0 == tap.i1 || tap.w1 == 0) tap = {tap.i0, tap.i0, 0};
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
  draw(rgb, in_w, in_h, out_w, out_h, dst, pitch, layout, nullptr);
}

RowSpan FrameScaler::update_into(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                                 uint8_t* dst, size_t pitch, PixelLayout layout,
                                 const std::vector<uint8_t>& changed) {
  const bool same = in_w == in_w_ && in_h == in_h_ && out_w == out_w_ && out_h == out_h_ &&
                    layout == layout_ && changed.size() == static_cast<size_t>(in_h);
  return draw(rgb, in_w, in_h, out_w, out_h, dst, pitch, layout, same ? changed.data() : nullptr);
}

RowSpan FrameScaler::draw(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                          uint8_t* dst, size_t pitch, PixelLayout layout, const uint8_t* changed) {
  if (in_w <= 0 || in_h <= 0 || out_w <= 0 || out_h <= 0) return {};
  if (in_w != in_w_ || out_w != out_w_) {
    build_taps(in_w, out_w, x_taps_);
    x_first_.clear();
    x_blended_.clear();
    x_factor_ = out_w % in_w == 0 ? out_w / in_w : 0;
    for (size_t x = 0; x < x_taps_.size(); ++x) {
      x_first_.push_back(static_cast<uint32_t>(x_taps_[x].i0));
      if (x_taps_[x].w1 != 0) x_blended_.push_back(x);
      if (x_factor_ != 0 && x_taps_[x].i0 != static_cast<int>(x) / x_factor_) x_factor_ = 0;
    }
    if (!x_blended_.empty()) x_factor_ = 0;
  }
  if (in_h != in_h_ || out_h != out_h_) build_taps(in_h, out_h, y_taps_);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h, layout_ = layout;
  const auto redrawn = [changed](int row) { return changed == nullptr || changed[row] != 0; };

  // Across: every source row that changed.
  const auto width = static_cast<size_t>(out_w);
  rows_.resize(width * static_cast<size_t>(in_h));
  source_.resize(static_cast<size_t>(in_w));
  for (int y = 0; y < in_h; ++y) {
    if (!redrawn(y)) continue;
    pack_row(rgb + static_cast<size_t>(y) * static_cast<size_t>(in_w) * 3, source_.data(),
             source_.size());
    uint32_t* out = &rows_[static_cast<size_t>(y) * width];
    if (x_factor_ != 0) {
      replicate_row(source_.data(), out, source_.size(), x_factor_);
      continue;
    }
    for (size_t x = 0; x < width; ++x) out[x] = source_[x_first_[x]];
    for (const size_t x : x_blended_) {
      const Tap& t = x_taps_[x];
      out[x] = blend(source_[static_cast<size_t>(t.i0)], source_[static_cast<size_t>(t.i1)], t.w1);
    }
  }

  // Down: a row with the same taps as the row above is a copy of it (and was redrawn
  // with it).
  const bool words = layout == PixelLayout::kXrgb8888;
  const size_t row_bytes = width * (words ? 4 : 3);
  line_.resize(width);
  RowSpan span{out_h, 0};
  for (int y = 0; y < out_h; ++y) {
    const Tap& t = y_taps_[static_cast<size_t>(y)];
    if (!redrawn(t.i0) && !redrawn(t.i1)) continue;
    span.first = std::min(span.first, y);
    span.end = y + 1;
    uint8_t* row = dst + static_cast<size_t>(y) * pitch;
    if (y > 0 && t == y_taps_[static_cast<size_t>(y) - 1]) {
      std::memcpy(row, row - pitch, row_bytes);
      continue;
    }
    const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * width];
    const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * width];
    uint32_t* line = words ? reinterpret_cast<uint32_t*>(row) : line_.data();
    if (t.w1 == 0) {
      std::memcpy(line, a, width * 4);
    } else {
      blend_bytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b),
                  reinterpret_cast<uint8_t*>(line), width * 4, t.w1);
    }
    if (!words) unpack_row(line, row, width);
  }
  return span.empty() ? RowSpan{} : span;
}

}  // namespace host
