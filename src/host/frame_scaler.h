// Scales an RGB picture to any size the way the window shows it: each source pixel
// blown up by an integer factor per axis (sharp), then bilinear filtering to the
// final size. Used for video export.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class FrameScaler {
 public:
  // out gets out_w * out_h * 3 bytes.
  void scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
             std::vector<uint8_t>& out);

 private:
  struct Tap {
    int i0, i1;   // source pixels
    uint32_t w1;  // weight of i1, 0..256
  };
  static void build_taps(int in, int out, std::vector<Tap>& taps);

  int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
  std::vector<Tap> x_taps_, y_taps_;
  std::vector<uint16_t> rows_;  // horizontally scaled source rows, 8.8 fixed point
};

}  // namespace host
