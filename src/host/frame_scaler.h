// Scales an RGB picture to any size the way the window shows it: each source pixel
// blown up by an integer factor per axis (sharp), then bilinear filtering to the
// final size. Used for video export and for windows without a graphics card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class PixelLayout {
  kRgb24,    // R, G, B bytes
  kXrgb8888  // 32-bit 0x00RRGGBB words in host (little-endian) order: B, G, R, X bytes
};

class FrameScaler {
 public:
  // out gets out_w * out_h * 3 bytes (RGB24).
  void scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
             std::vector<uint8_t>& out);
  // Into a pixel buffer whose rows are `pitch` bytes apart.
  void scale_into(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h, uint8_t* dst,
                  size_t pitch, PixelLayout layout);

 private:
  struct Tap {
    int i0, i1;   // source pixels
    uint32_t w1;  // weight of i1, 0..255 (0: i0 alone)
    bool operator==(const Tap&) const = default;
  };
  static void build_taps(int in, int out, std::vector<Tap>& taps);

  int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
  std::vector<Tap> x_taps_, y_taps_;
  std::vector<uint32_t> rows_;  // source rows scaled across, as 0x00RRGGBB words
  std::vector<uint32_t> line_;  // one output row as words (for RGB24 output)
};

}  // namespace host
