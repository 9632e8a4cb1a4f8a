// Scaling a picture: integer pixel replication, then bilinear filtering, row by row.
#include "host/picture/frame_scaler.h"

#include <algorithm>
#include <bit>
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
  size_t x = 0;
  // Two pixels from each eight bytes read (the third pixel's first two bytes ride along,
  // so the last pixel is left to the loop below): read little-endian and byte-swapped,
  // the first pixel's R, G, B are bits 63..40, the second's 39..16.
  for (; x + 3 <= n; x += 2, rgb += 6) {
    uint64_t eight = 0;
    std::memcpy(&eight, rgb, 8);
    eight = __builtin_bswap64(eight);
    out[x] = static_cast<uint32_t>(eight >> 40);
    out[x + 1] = static_cast<uint32_t>(eight >> 16) & 0xFFFFFF;
  }
  for (; x < n; ++x, rgb += 3) {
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

// Copies a finished run of a row into a window's pixels. The window system reads them,
// not this program: when much of the window is redrawn (`stream`), they are streamed
// past the cache from an aligned start, which spares reading each line of the
// destination before it is written. A few small runs are cheaper copied.
void put_row(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t bytes, bool stream) {
  size_t done = 0;
#if defined(__SSE2__)
  if (stream && (reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
    for (; done + 16 <= bytes; done += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + done),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done)));
    }
  }
#else
  (void)stream;
#endif
  std::memcpy(dst + done, src + done, bytes - done);
}

void end_streaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Calls f(first, end) for each run of marked blocks in `mask` (blocks of block_px
// pixels, the row being `width` pixels), as source pixels widened to multiples of 4.
template <typename F>
void for_each_run(uint64_t mask, int block_px, int width, F&& f) {
  while (mask != 0) {
    const int first_block = std::countr_zero(mask);
    const int end_block = first_block + std::countr_one(mask >> first_block);
    mask = end_block >= 64 ? 0 : mask & (~uint64_t{0} << end_block);
    const int first = first_block * block_px / 4 * 4;
    const int end = std::min(width, (end_block * block_px + 3) / 4 * 4);
    if (first < end) f(first, end);
  }
}

// Whether at least a quarter of the picture's blocks changed: enough to stream.
bool mostly_changed(const ChangeMap& changed) {
  const int per_row = (changed.width + changed.block_px - 1) / changed.block_px;
  size_t marked = 0;
  for (const uint64_t mask : changed.rows) marked += static_cast<size_t>(std::popcount(mask));
  return marked * 4 >= changed.rows.size() * static_cast<size_t>(per_row);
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

Rect FrameScaler::update_into(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                              uint8_t* dst, size_t pitch, PixelLayout layout,
                              const ChangeMap& changed) {
  const bool same = in_w == in_w_ && in_h == in_h_ && out_w == out_w_ && out_h == out_h_ &&
                    layout == layout_ && changed.width == in_w &&
                    changed.rows.size() == static_cast<size_t>(in_h) && changed.block_px > 0;
  return draw(rgb, in_w, in_h, out_w, out_h, dst, pitch, layout, same ? &changed : nullptr);
}

void FrameScaler::set_sizes(int in_w, int in_h, int out_w, int out_h) {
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
    // The taps move on monotonically, so each source pixel's columns are a run.
    x_begin_.assign(static_cast<size_t>(in_w), out_w);
    x_end_.assign(static_cast<size_t>(in_w), 0);
    size_t x = 0;
    for (int s = 0; s < in_w; ++s) {
      while (x < x_taps_.size() && std::max(x_taps_[x].i0, x_taps_[x].i1) < s) ++x;
      x_begin_[static_cast<size_t>(s)] = static_cast<int>(x);
    }
    x = 0;
    for (int s = 0; s < in_w; ++s) {
      while (x < x_taps_.size() && std::min(x_taps_[x].i0, x_taps_[x].i1) <= s) ++x;
      x_end_[static_cast<size_t>(s)] = static_cast<int>(x);
    }
  }
  if (in_h != in_h_ || out_h != out_h_) y_taps_ = scale_taps(in_h, out_h);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h;
}

Span FrameScaler::out_columns(int first, int end) const {
  if (x_factor_ != 0) return {first * x_factor_, end * x_factor_};
  return {x_begin_[static_cast<size_t>(first)] / 4 * 4,
          std::min(out_w_, (x_end_[static_cast<size_t>(end) - 1] + 3) / 4 * 4)};
}

Rect FrameScaler::draw(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h, uint8_t* dst,
                       size_t pitch, PixelLayout layout, const ChangeMap* changed) {
  if (in_w <= 0 || in_h <= 0 || out_w <= 0 || out_h <= 0) return {};
  set_sizes(in_w, in_h, out_w, out_h);
  layout_ = layout;
  // Without a map of the changes, each row is one block that changed.
  const int block_px = changed != nullptr ? changed->block_px : in_w;
  const auto mask_of = [changed](int row) -> uint64_t {
    return changed != nullptr ? changed->rows[static_cast<size_t>(row)] : 1;
  };

  // Across: the changed runs of each source row, as words. Where the width is an exact
  // multiple, each row is kept at its own width and replicated as it is written out.
  const bool replicate = x_factor_ != 0;
  const auto width = static_cast<size_t>(out_w);
  const size_t stored = replicate ? static_cast<size_t>(in_w) : width;
  rows_.resize(stored * static_cast<size_t>(in_h));
  source_.resize(static_cast<size_t>(in_w));
  for (int y = 0; y < in_h; ++y) {
    const uint64_t mask = mask_of(y);
    if (mask == 0) continue;
    const uint8_t* in = rgb + static_cast<size_t>(y) * static_cast<size_t>(in_w) * 3;
    uint32_t* out = &rows_[static_cast<size_t>(y) * stored];
    if (replicate) {
      for_each_run(mask, block_px, in_w, [&](int first, int end) {
        pack_row(in + static_cast<size_t>(first) * 3, out + first,
                 static_cast<size_t>(end - first));
      });
      continue;
    }
    pack_row(in, source_.data(), source_.size());
    for_each_run(mask, block_px, in_w, [&](int first, int end) {
      const Span columns = out_columns(first, end);
      for (int x = columns.first; x < columns.end; ++x) {
        out[x] = source_[x_first_[static_cast<size_t>(x)]];
      }
      const auto from = std::lower_bound(x_blended_.begin(), x_blended_.end(),
                                         static_cast<size_t>(columns.first));
      for (auto it = from; it != x_blended_.end() && *it < static_cast<size_t>(columns.end); ++it) {
        const ScaleTap& t = x_taps_[*it];
        out[*it] =
            blend(source_[static_cast<size_t>(t.i0)], source_[static_cast<size_t>(t.i1)], t.w1);
      }
    });
  }

  // Down: a row with the same taps as the row above is a copy of it (and was redrawn
  // with it, over the same runs).
  const bool words = layout == PixelLayout::kXrgb8888;
  const bool stream = changed == nullptr || mostly_changed(*changed);
  const size_t bytes_per_px = words ? 4 : 3;
  line_.resize(width);
  Span drawn_rows{out_h, 0}, drawn_columns{out_w, 0};
  for (int y = 0; y < out_h; ++y) {
    const ScaleTap& t = y_taps_[static_cast<size_t>(y)];
    const uint64_t mask = mask_of(t.i0) | mask_of(t.i1);
    if (mask == 0) continue;
    drawn_rows.first = std::min(drawn_rows.first, y);
    drawn_rows.end = y + 1;
    uint8_t* row = dst + static_cast<size_t>(y) * pitch;
    const bool copy = y > 0 && t == y_taps_[static_cast<size_t>(y) - 1];
    const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * stored];
    const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * stored];
    // A row of one source row's words is written from them as they are.
    const uint32_t* finished = !replicate && t.w1 == 0 ? a : line_.data();
    for_each_run(mask, block_px, in_w, [&](int first, int end) {
      const Span columns = out_columns(first, end);
      if (columns.empty()) return;
      drawn_columns.first = std::min(drawn_columns.first, columns.first);
      drawn_columns.end = std::max(drawn_columns.end, columns.end);
      const auto from = static_cast<size_t>(columns.first);
      const auto count = static_cast<size_t>(columns.end - columns.first);
      if (!copy && replicate) {
        const uint32_t* across = a;
        if (t.w1 != 0) {
          blend_bytes(reinterpret_cast<const uint8_t*>(a + first),
                      reinterpret_cast<const uint8_t*>(b + first),
                      reinterpret_cast<uint8_t*>(source_.data() + first),
                      static_cast<size_t>(end - first) * 4, t.w1);
          across = source_.data();
        }
        replicate_row(across + first, line_.data() + from, static_cast<size_t>(end - first),
                      x_factor_);
      } else if (!copy && t.w1 != 0) {
        blend_bytes(reinterpret_cast<const uint8_t*>(a + from),
                    reinterpret_cast<const uint8_t*>(b + from),
                    reinterpret_cast<uint8_t*>(line_.data() + from), count * 4, t.w1);
      }
      uint8_t* at = row + from * bytes_per_px;
      if (words) {
        put_row(at, reinterpret_cast<const uint8_t*>(finished + from), count * 4, stream);
      } else if (copy) {
        std::memcpy(at, at - pitch, count * 3);
      } else {
        unpack_row(finished + from, at, count);
      }
    });
  }
  if (words && stream) end_streaming();
  if (drawn_rows.empty() || drawn_columns.empty()) return {};
  return {drawn_columns.first, drawn_rows.first, drawn_columns.end - drawn_columns.first,
          drawn_rows.end - drawn_rows.first};
}

}  // namespace host
