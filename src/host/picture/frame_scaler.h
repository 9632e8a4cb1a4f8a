// Scales an RGB picture to any size the way the window shows it: each source pixel
// blown up by an integer factor per axis (sharp), then bilinear filtering to the
// final size. Used for video export and for windows without a graphics card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/picture/frame_diff.h"
#include "host/picture/letterbox.h"
#include "host/picture/scale_taps.h"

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
  // Redraws only the output pixels made from the source blocks that `changed` marks
  // (against the picture of the last call); dst must still hold what the last call
  // drew there. When the sizes or the layout differ from the last call, or `changed`
  // is for another size, it draws everything. Returns the rectangle of output pixels
  // it drew (empty when none).
  Rect update_into(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h, uint8_t* dst,
                   size_t pitch, PixelLayout layout, const ChangeMap& changed);

 private:
  // changed: nullptr for everything.
  Rect draw(const uint8_t* rgb, int in_w, int in_h, int out_w, int out_h, uint8_t* dst,
            size_t pitch, PixelLayout layout, const ChangeMap* changed);
  // The new sizes' taps and column tables.
  void set_sizes(int in_w, int in_h, int out_w, int out_h);
  // The output columns made (in part) from source pixels [first, end); where they are
  // blended, widened to multiples of 4 pixels.
  Span out_columns(int first, int end) const;

  int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
  PixelLayout layout_ = PixelLayout::kRgb24;
  std::vector<ScaleTap> x_taps_, y_taps_;
  std::vector<uint32_t> x_first_;  // each output column's first source pixel
  std::vector<size_t> x_blended_;  // the output columns that blend two source pixels
  // Per source pixel: the first output column made from it, and one past the last.
  std::vector<int> x_begin_, x_end_;
  int x_factor_ = 0;              // each source pixel this many times across, exactly (0: not so)
  std::vector<uint32_t> source_;  // one source row as 0x00RRGGBB words
  std::vector<uint32_t> rows_;    // source rows scaled across, as 0x00RRGGBB words
  std::vector<uint32_t> line_;    // one output row as words (for RGB24 output)
};

}  // namespace host
