// An RGB picture as a planar YUV 4:2:0 video frame (BT.709 colours, limited range),
// scaled as FrameScaler scales it: the colours are converted at the picture's own
// size, where there are few pixels, and then each plane is scaled, the luma to the
// frame's size and the two chroma planes to half of it each way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/picture/scale_taps.h"

namespace host {

// Bytes of a width x height 4:2:0 frame: the luma plane, then Cb and Cr at half the
// size each way (rounded up).
size_t yuv420_bytes(int width, int height);

// One 8-bit plane scaled sharp, then smooth, as FrameScaler scales a picture.
class PlaneScaler {
 public:
  // out gets out_h rows of out_w bytes, one after the other.
  void scale(const uint8_t* in, int in_w, int in_h, int out_w, int out_h, uint8_t* out);

 private:
  int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
  std::vector<ScaleTap> x_taps_, y_taps_;
  std::vector<uint8_t> rows_;  // each source row scaled across
};

class YuvFrameScaler {
 public:
  // out gets yuv420_bytes(out_w, out_h) bytes.
  void scale(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h,
             std::vector<uint8_t>& out);

 private:
  std::vector<uint8_t> luma_, cb_, cr_;  // at the picture's own size
  PlaneScaler luma_scaler_, chroma_scaler_;
};

}  // namespace host
