// Scaling a picture: integer pixel replication, then bilinear filtering, row by row.
#include "host/picture/frame_scaler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// Blends two 0x00RRGGBB words, weight w of b out of 256, all three channels at once.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t wa = 256 - w;
  const uint32_t red_blue = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t green = (((a & 0x00FF00) * wa + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
  return red_blue | green;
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

// Four words, for the compiler's vector instructions.
using Words4 = uint32_t __attribute__((vector_size(16)));

inline void store(uint32_t* out, Words4 v) {
  std::memcpy(out, &v, sizeof v);
}

// Each word K times over: the whole row across when the width is an exact multiple.
// Four words at a time, each step storing 4 * K words made by shuffles.
template <int K>
void replicate_row(const uint32_t* __restrict in, uint32_t* __restrict out, size_t n) {
  size_t x = 0;
  for (; x + 4 <= n; x += 4) {
    Words4 v;
    std::memcpy(&v, in + x, sizeof v);
    uint32_t* o = out + x * K;
    if constexpr (K == 2) {
      store(o, __builtin_shufflevector(v, v, 0, 0, 1, 1));
      store(o + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
    } else if constexpr (K == 3) {
      store(o, __builtin_shufflevector(v, v, 0, 0, 0, 1));
      store(o + 4, __builtin_shufflevector(v, v, 1, 1, 2, 2));
      store(o + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3));
    } else {
      static_assert(K == 4);
      store(o, __builtin_shufflevector(v, v, 0, 0, 0, 0));
      store(o + 4, __builtin_shufflevector(v, v, 1, 1, 1, 1));
      store(o + 8, __builtin_shufflevector(v, v, 2, 2, 2, 2));
      store(o + 12, __builtin_shufflevector(v, v, 3, 3, 3, 3));
    }
  }
  for (; x < n; ++x) {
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

// Copies a finished row into a window's pixels. The window system reads them, not this
// program: where the row is aligned they are streamed past the cache, which spares
// reading each line of the destination before it is written.
void put_row(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t bytes) {
#if defined(__SSE2__)
  if ((reinterpret_cast<uintptr_t>(dst) & 15) == 0 && bytes % 16 == 0) {
    for (size_t i = 0; i < bytes; i += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    }
    return;
  }
#endif
  std::memcpy(dst, src, bytes);
}

void end_streaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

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
    x_taps_ = scale_taps(in_w, out_w);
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
  if (in_h != in_h_ || out_h != out_h_) y_taps_ = scale_taps(in_h, out_h);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h, layout_ = layout;
  const auto redrawn = [changed](int row) { return changed == nullptr || changed[row] != 0; };

  // Across: every source row that changed, as words. Where the width is an exact
  // multiple, each row is kept at its own width and replicated as it is written out.
  const bool replicate = x_factor_ != 0;
  const auto width = static_cast<size_t>(out_w);
  const size_t stored = replicate ? static_cast<size_t>(in_w) : width;
  rows_.resize(stored * static_cast<size_t>(in_h));
  source_.resize(static_cast<size_t>(in_w));
  for (int y = 0; y < in_h; ++y) {
    if (!redrawn(y)) continue;
    const uint8_t* in = rgb + static_cast<size_t>(y) * static_cast<size_t>(in_w) * 3;
    uint32_t* out = &rows_[static_cast<size_t>(y) * stored];
    if (replicate) {
      pack_row(in, out, stored);
      continue;
    }
    pack_row(in, source_.data(), source_.size());
    for (size_t x = 0; x < width; ++x) out[x] = source_[x_first_[x]];
    for (const size_t x : x_blended_) {
      const ScaleTap& t = x_taps_[x];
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
    const ScaleTap& t = y_taps_[static_cast<size_t>(y)];
    if (!redrawn(t.i0) && !redrawn(t.i1)) continue;
    span.first = std::min(span.first, y);
    span.end = y + 1;
    uint8_t* row = dst + static_cast<size_t>(y) * pitch;
    if (y > 0 && t == y_taps_[static_cast<size_t>(y) - 1]) {
      if (words) {
        put_row(row, reinterpret_cast<const uint8_t*>(line_.data()), row_bytes);
      } else {
        std::memcpy(row, row - pitch, row_bytes);
      }
      continue;
    }
    const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * stored];
    const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * stored];
    uint32_t* line = line_.data();
    if (replicate) {
      if (t.w1 != 0) {
        source_.resize(stored);
        blend_bytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b),
                    reinterpret_cast<uint8_t*>(source_.data()), stored * 4, t.w1);
        a = source_.data();
      }
      replicate_row(a, line, stored, x_factor_);
    } else if (t.w1 == 0) {
      std::memcpy(line, a, width * 4);
    } else {
      blend_bytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b),
                  reinterpret_cast<uint8_t*>(line), width * 4, t.w1);
    }
    if (words) {
      put_row(row, reinterpret_cast<const uint8_t*>(line), row_bytes);
    } else {
      unpack_row(line, row, width);
    }
  }
  if (words) end_streaming();
  return span.empty() ? RowSpan{} : span;
}

}  // namespace host
