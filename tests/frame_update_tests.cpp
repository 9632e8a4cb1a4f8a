// Redrawing only the rows of a picture that changed must give exactly the picture a
// whole redraw gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/frame_scaler.h"
#include "host/window/frame_diff.h"

namespace {

std::vector<uint8_t> picture(int w, int h, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (uint8_t& b : rgb) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return rgb;
}

TEST(FrameDiff, MarksExactlyTheRowsThatDiffer) {
  const std::vector<uint8_t> before = picture(4, 5, 1);
  std::vector<uint8_t> after = before;
  after[1 * 12 + 11] ^= 1;  // last byte of row 1
  after[3 * 12 + 0] ^= 1;   // first byte of row 3
  std::vector<uint8_t> changed;
  EXPECT_TRUE(host::diff_rows(before, after, 12, changed));
  EXPECT_EQ(changed, (std::vector<uint8_t>{0, 1, 0, 1, 0}));
  EXPECT_FALSE(host::diff_rows(before, before, 12, changed));
  EXPECT_EQ(changed, (std::vector<uint8_t>(5, 0)));
  // A picture of another size: every row is new.
  EXPECT_TRUE(host::diff_rows({}, after, 12, changed));
  EXPECT_EQ(changed, (std::vector<uint8_t>(5, 1)));
}

TEST(FrameScalerUpdate, ChangedRowsGiveTheSamePictureAsAWholeRedraw) {
  const struct {
    int in_w, in_h, out_w, out_h;
    host::PixelLayout layout;
  } cases[] = {
      {320, 200, 960, 720, host::PixelLayout::kXrgb8888},
      {720, 400, 960, 720, host::PixelLayout::kXrgb8888},
      {360, 400, 1000, 750, host::PixelLayout::kXrgb8888},
      {320, 200, 200, 150, host::PixelLayout::kXrgb8888},
      {320, 200, 1440, 1080, host::PixelLayout::kRgb24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in_w) + "x" + std::to_string(c.in_h) + " to " +
                 std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
    const size_t bytes = c.layout == host::PixelLayout::kRgb24 ? 3 : 4;
    const size_t pitch = static_cast<size_t>(c.out_w) * bytes + 8;  // rows with padding
    const std::vector<uint8_t> first = picture(c.in_w, c.in_h, 7);
    std::vector<uint8_t> second = first;
    // A band, a lone row, and the last row change.
    const std::vector<uint8_t> fresh = picture(c.in_w, c.in_h, 99);
    for (const int row : {10, 11, 12, 13, c.in_h / 2, c.in_h - 1}) {
      const size_t at = static_cast<size_t>(row) * static_cast<size_t>(c.in_w) * 3;
      std::copy_n(fresh.begin() + static_cast<std::ptrdiff_t>(at), c.in_w * 3,
                  second.begin() + static_cast<std::ptrdiff_t>(at));
    }

    host::FrameScaler incremental;
    std::vector<uint8_t> screen(pitch * static_cast<size_t>(c.out_h), 0xEE);
    incremental.scale_into(first.data(), c.in_w, c.in_h, c.out_w, c.out_h, screen.data(), pitch,
                           c.layout);
    std::vector<uint8_t> changed;
    ASSERT_TRUE(host::diff_rows(first, second, static_cast<size_t>(c.in_w) * 3, changed));
    const host::RowSpan span = incremental.update_into(
        second.data(), c.in_w, c.in_h, c.out_w, c.out_h, screen.data(), pitch, c.layout, changed);

    host::FrameScaler whole;
    std::vector<uint8_t> expected(pitch * static_cast<size_t>(c.out_h), 0xEE);
    whole.scale_into(second.data(), c.in_w, c.in_h, c.out_w, c.out_h, expected.data(), pitch,
                     c.layout);
    EXPECT_EQ(screen, expected);
    // The span reaches from the first changed band to the bottom row, no further.
    EXPECT_EQ(span.end, c.out_h);
    EXPECT_GT(span.first, 0);
    EXPECT_LT(span.first, c.out_h * 14 / c.in_h + 2);
  }
}

TEST(FrameScalerUpdate, NothingChangedDrawsNothing) {
  const std::vector<uint8_t> rgb = picture(320, 200, 3);
  host::FrameScaler scaler;
  std::vector<uint8_t> screen(960 * 720 * 4);
  scaler.scale_into(rgb.data(), 320, 200, 960, 720, screen.data(), 960 * 4,
                    host::PixelLayout::kXrgb8888);
  const std::vector<uint8_t> none(200, 0);
  std::vector<uint8_t> scribbled = screen;
  scribbled[5] ^= 0xFF;
  const host::RowSpan span = scaler.update_into(rgb.data(), 320, 200, 960, 720, scribbled.data(),
                                                960 * 4, host::PixelLayout::kXrgb8888, none);
  EXPECT_TRUE(span.empty());
  EXPECT_NE(scribbled, screen);  // untouched: the scribble stays
  // Another size than last time: everything is drawn whatever the rows say.
  std::vector<uint8_t> smaller(640 * 480 * 4);
  const host::RowSpan all = scaler.update_into(rgb.data(), 320, 200, 640, 480, smaller.data(),
                                               640 * 4, host::PixelLayout::kXrgb8888, none);
  EXPECT_EQ(all, (host::RowSpan{0, 480}));
}

}  // namespace
