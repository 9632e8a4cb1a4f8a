// RGB to BT.709 YUV at the picture's size, then each plane scaled to the frame.
#include "host/picture/yuv_frame.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// BT.709: luma weights of red and blue (green has the rest); limited range puts luma
// in 16..235 and chroma in 16..240.
constexpr double kRedWeight = 0.2126;
constexpr double kBlueWeight = 0.0722;
constexpr double kGreenWeight = 1 - kRedWeight - kBlueWeight;
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kChromaScale = 224.0 / 255.0;

// 16.16 fixed point, rounded.
constexpr int32_t fixed(double v) {
  return static_cast<int32_t>(v * 65536 + (v >= 0 ? 0.5 : -0.5));
}

constexpr int32_t kYr = fixed(kLumaScale * kRedWeight);
constexpr int32_t kYg = fixed(kLumaScale * kGreenWeight);
constexpr int32_t kYb = fixed(kLumaScale * kBlueWeight);
// Cb = (B - Y) / (2 (1 - blue weight)), Cr = (R - Y) / (2 (1 - red weight)).
constexpr double kCbScale = kChromaScale / (2 * (1 - kBlueWeight));
constexpr double kCrScale = kChromaScale / (2 * (1 - kRedWeight));
constexpr int32_t kCbr = fixed(-kRedWeight * kCbScale);
constexpr int32_t kCbg = fixed(-kGreenWeight * kCbScale);
constexpr int32_t kCbb = fixed((1 - kBlueWeight) * kCbScale);
constexpr int32_t kCrr = fixed((1 - kRedWeight) * kCrScale);
constexpr int32_t kCrg = fixed(-kGreenWeight * kCrScale);
constexpr int32_t kCrb = fixed(-kBlueWeight * kCrScale);
constexpr int32_t kHalf = 1 << 15;

inline uint8_t to_byte(int32_t fixed_value) {
  return static_cast<uint8_t>(std::clamp(fixed_value >> 16, 0, 255));
}

}  // namespace

size_t yuv420_bytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const auto w = static_cast<size_t>(width);
  const auto h = static_cast<size_t>(height);
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

void PlaneScaler::scale(const uint8_t* in, int in_w, int in_h, int out_w, int out_h, uint8_t* out) {
  if (in_w <= 0 || in_h <= 0 || out_w <= 0 || out_h <= 0) return;
  if (in_w != in_w_ || out_w != out_w_) x_taps_ = scale_taps(in_w, out_w);
  if (in_h != in_h_ || out_h != out_h_) y_taps_ = scale_taps(in_h, out_h);
  in_w_ = in_w, in_h_ = in_h, out_w_ = out_w, out_h_ = out_h;
  const auto width = static_cast<size_t>(out_w);
  rows_.resize(width * static_cast<size_t>(in_h));
  // Across: every source row.
  for (int y = 0; y < in_h; ++y) {
    const uint8_t* source = in + static_cast<size_t>(y) * static_cast<size_t>(in_w);
    uint8_t* row = &rows_[static_cast<size_t>(y) * width];
    for (size_t x = 0; x < width; ++x) {
      const ScaleTap& t = x_taps_[x];
      const uint32_t a = source[t.i0];
      row[x] = t.w1 == 0
                   ? static_cast<uint8_t>(a)
                   : static_cast<uint8_t>((a * (256 - t.w1) + source[t.i1] * t.w1 + 0x80) >> 8);
    }
  }
  // Down: a row with the same taps as the row above is a copy of it.
  for (int y = 0; y < out_h; ++y) {
    const ScaleTap& t = y_taps_[static_cast<size_t>(y)];
    uint8_t* row = out + static_cast<size_t>(y) * width;
    if (y > 0 && t == y_taps_[static_cast<size_t>(y) - 1]) {
      std::memcpy(row, row - width, width);
    } else if (t.w1 == 0) {
      std::memcpy(row, &rows_[static_cast<size_t>(t.i0) * width], width);
    } else {
      blend_bytes(&rows_[static_cast<size_t>(t.i0) * width],
                  &rows_[static_cast<size_t>(t.i1) * width], row, width, t.w1);
    }
  }
}

void YuvFrameScaler::scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
                           std::vector<uint8_t>& out) {
  out.resize(yuv420_bytes(out_w, out_h));
  if (out.empty() || in_w <= 0 || in_h <= 0) return;
  const size_t pixels = static_cast<size_t>(in_w) * static_cast<size_t>(in_h);
  luma_.resize(pixels);
  cb_.resize(pixels);
  cr_.resize(pixels);
  for (size_t i = 0; i < pixels; ++i, rgb += 3) {
    const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    luma_[i] = to_byte(kYr * r + kYg * g + kYb * b + (16 << 16) + kHalf);
    cb_[i] = to_byte(kCbr * r + kCbg * g + kCbb * b + (128 << 16) + kHalf);
    cr_[i] = to_byte(kCrr * r + kCrg * g + kCrb * b + (128 << 16) + kHalf);
  }
  const int chroma_w = (out_w + 1) / 2;
  const int chroma_h = (out_h + 1) / 2;
  const size_t chroma_bytes = static_cast<size_t>(chroma_w) * static_cast<size_t>(chroma_h);
  uint8_t* y_plane = out.data();
  uint8_t* cb_plane = y_plane + static_cast<size_t>(out_w) * static_cast<size_t>(out_h);
  uint8_t* cr_plane = cb_plane + chroma_bytes;
  luma_scaler_.scale(luma_.data(), in_w, in_h, out_w, out_h, y_plane);
  chroma_scaler_.scale(cb_.data(), in_w, in_h, chroma_w, chroma_h, cb_plane);
  chroma_scaler_.scale(cr_.data(), in_w, in_h, chroma_w, chroma_h, cr_plane);
}

}  // namespace host
