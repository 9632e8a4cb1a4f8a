// Redrawing only the blocks of a picture that changed must give exactly the picture a
// whole redraw gives, and touch nothing outside the rectangle it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/picture/frame_diff.h"
#include "host/picture/frame_scaler.h"

namespace {

// A linear congruential generator. Each byte takes bits 16..23 of the 32-bit state, which wraps,
// so the same seed always gives the same picture.
std::vector<uint8_t> picture(int w, int h, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (uint8_t& b : rgb) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return rgb;
}

// Flips one byte of pixel (x, y).
void touch(std::vector<uint8_t>& rgb, int w, int x, int y) {
  // XOR with 0x40 on the green byte always changes the pixel, and a second touch restores it.
  rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3 + 1] ^= 0x40;
}

TEST(FrameDiff, MarksExactlyTheBlocksThatDiffer) {
  // every_block has one bit per block, ceil(width / block_px) bits. For example 10/4 gives 3
  // blocks (0b111), 257/8 gives 33 blocks and 720/12 gives 60. The block size keeps the count
  // within 64 bits.
  const struct {
    int width;
    int block_px;
    uint64_t every_block;
  } widths[] = {
      {10, 4, 0b111},          // the last block is 2 pixels
      {256, 4, ~uint64_t{0}},  // exactly 64 blocks
      {257, 8, (uint64_t{1} << 33) - 1},
      {320, 8, (uint64_t{1} << 40) - 1},
      {720, 12, (uint64_t{1} << 60) - 1},
  };
  for (const auto& c : widths) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    EXPECT_EQ(host::change_block_px(c.width), c.block_px);
    const std::vector<uint8_t> before = picture(c.width, 4, 1);
    std::vector<uint8_t> after = before;
    touch(after, c.width, 0, 1);            // first pixel of row 1
    touch(after, c.width, c.width - 1, 1);  // last pixel of row 1
    touch(after, c.width, c.block_px, 3);   // first pixel of row 3's second block
    for (int x = 0; x < c.width; ++x) touch(after, c.width, x, 2);  // all of row 2
    // The block holding the last column, for example (10 - 1) / 4 = 2.
    const int last_block = (c.width - 1) / c.block_px;
    host::ChangeMap changed;
    std::vector<uint8_t> shown = before;
    // Returns true when any block differs, copies `after` into `shown` and marks one bit per
    // changed block in each row.
    ASSERT_TRUE(host::take_changed_blocks(shown, after, c.width, changed));
    EXPECT_EQ(shown, after);
    EXPECT_EQ(changed.block_px, c.block_px);
    // Row 0 is untouched. Row 1 has its first and last blocks set, row 2 has all blocks, and row 3
    // has only block 1 (value 2).
    EXPECT_EQ(changed.rows,
              (std::vector<uint64_t>{0, 1 | uint64_t{1} << last_block, c.every_block, 2}));
    // Rows 1 through 3 changed, reported as {1, 4}.
    EXPECT_EQ(changed.row_span(), (host::Span{1, 4}));
    // With `shown` already equal, the call returns false and clears the old bits to zero rather
    // than keeping them.
    EXPECT_FALSE(host::take_changed_blocks(shown, after, c.width, changed));
    EXPECT_EQ(changed.rows, std::vector<uint64_t>(4, 0));
    EXPECT_TRUE(changed.row_span().empty());
    // A picture of another size: every block is new.
    shown.clear();
    EXPECT_TRUE(host::take_changed_blocks(shown, after, c.width, changed));
    EXPECT_EQ(shown, after);
    EXPECT_EQ(changed.rows, std::vector<uint64_t>(4, c.every_block));
  }
}

struct UpdateCase {
  std::string name;
  int in_w, in_h, out_w, out_h;
  host::PixelLayout layout;
  // The pixels of the second picture that differ from the first.
  std::vector<std::pair<int, int>> touched;
};

std::vector<UpdateCase> update_cases() {
  std::vector<std::pair<int, int>> stars;
  // Multiplying by 97 and 41 modulo the picture size spreads 60 single pixels over the picture.
  for (int i = 0; i < 60; ++i) stars.emplace_back((i * 97) % 320, (i * 41) % 200);
  std::vector<std::pair<int, int>> band;  // every pixel of rows 10 to 13
  for (int y = 10; y < 14; ++y) {
    for (int x = 0; x < 320; ++x) band.emplace_back(x, y);
  }
  // Most of the picture (left of column 300 in the top 120 rows): redrawn with streaming
  // stores, into rows that start aligned and rows that do not.
  std::vector<std::pair<int, int>> most;
  // Every fifth column from 3 to 298 in rows 0..119, so nearly every block of those rows changes.
  for (int y = 0; y < 120; ++y) {
    for (int x = 3; x < 300; x += 5) most.emplace_back(x, y);
  }
  return {
      {"stars 320x200 to the window", 320, 200, 960, 720, host::PixelLayout::kXrgb8888, stars},
      {"most of 320x200 to 1000x750", 320, 200, 1000, 750, host::PixelLayout::kXrgb8888, most},
      {"band 320x200 to the window", 320, 200, 960, 720, host::PixelLayout::kXrgb8888, band},
      {"edges of text 720x400",
       720,
       400,
       960,
       720,
       host::PixelLayout::kXrgb8888,
       {{0, 0}, {719, 0}, {359, 200}, {719, 399}, {12, 399}}},
      {"odd sizes 360x400 to 1000x750",
       360,
       400,
       1000,
       750,
       host::PixelLayout::kXrgb8888,
       {{0, 5}, {359, 5}, {100, 399}, {3, 0}}},
      {"64 blocks 256x200 to 1000x750",
       256,
       200,
       1000,
       750,
       host::PixelLayout::kXrgb8888,
       {{255, 0}, {252, 199}, {0, 100}, {128, 101}}},
      {"smaller than the picture",
       320,
       200,
       200,
       150,
       host::PixelLayout::kXrgb8888,
       {{0, 0}, {319, 199}, {160, 100}, {161, 100}}},
      {"RGB24 for a video",
       320,
       200,
       1440,
       1080,
       host::PixelLayout::kRgb24,
       {{319, 0}, {0, 199}, {37, 88}, {38, 88}, {200, 150}}},
  };
}

TEST(FrameScalerUpdate, ChangedBlocksGiveTheSamePictureAsAWholeRedraw) {
  for (const UpdateCase& c : update_cases()) {
    SCOPED_TRACE(c.name);
    const size_t bytes = c.layout == host::PixelLayout::kRgb24 ? 3 : 4;
    // The 8 bytes of padding per row and the 0xEE fill make any write past a row's width or
    // outside the rectangle show up in the comparisons below.
    const size_t pitch = static_cast<size_t>(c.out_w) * bytes + 8;  // rows with padding
    const std::vector<uint8_t> first = picture(c.in_w, c.in_h, 7);
    std::vector<uint8_t> second = first;
    for (const auto& [x, y] : c.touched) touch(second, c.in_w, x, y);

    // The full scale_into gives the scaler a previous picture of the same sizes, so update_into
    // may redraw only the marked blocks.
    host::FrameScaler incremental;
    std::vector<uint8_t> screen(pitch * static_cast<size_t>(c.out_h), 0xEE);
    incremental.scale_into(first.data(), c.in_w, c.in_h, c.out_w, c.out_h, screen.data(), pitch,
                           c.layout);
    const std::vector<uint8_t> before = screen;
    host::ChangeMap changed;
    std::vector<uint8_t> shown = first;
    ASSERT_TRUE(host::take_changed_blocks(shown, second, c.in_w, changed));
    const host::Rect drawn = incremental.update_into(
        second.data(), c.in_w, c.in_h, c.out_w, c.out_h, screen.data(), pitch, c.layout, changed);

    // A fresh scaler redraws the second picture whole. The incremental screen must match it byte
    // for byte, padding included.
    host::FrameScaler whole;
    std::vector<uint8_t> expected(pitch * static_cast<size_t>(c.out_h), 0xEE);
    whole.scale_into(second.data(), c.in_w, c.in_h, c.out_w, c.out_h, expected.data(), pitch,
                     c.layout);
    EXPECT_EQ(screen, expected);
    // Nothing outside the rectangle was written; the padding stays as it was.
    ASSERT_GT(drawn.w, 0);
    ASSERT_GT(drawn.h, 0);
    EXPECT_GE(drawn.x, 0);
    EXPECT_LE(drawn.x + drawn.w, c.out_w);
    EXPECT_GE(drawn.y, 0);
    EXPECT_LE(drawn.y + drawn.h, c.out_h);
    // The bytes from `before` are pasted inside the reported rectangle. If the result equals
    // `before`, no byte outside the rectangle changed.
    std::vector<uint8_t> outside = screen;
    for (int y = drawn.y; y < drawn.y + drawn.h; ++y) {
      const size_t at = static_cast<size_t>(y) * pitch + static_cast<size_t>(drawn.x) * bytes;
      std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at),
                  static_cast<size_t>(drawn.w) * bytes,
                  outside.begin() + static_cast<std::ptrdiff_t>(at));
    }
    EXPECT_EQ(outside, before);
  }
}

TEST(FrameScalerUpdate, AStarRedrawsAFewPixelsOnly) {
  const std::vector<uint8_t> first = picture(320, 200, 5);
  std::vector<uint8_t> second = first;
  // The touched pixel x = 161 lies in the 8-pixel block 160..167. At 3x horizontally that block is
  // x = 480, width 24. Vertically 720/200 = 3.6, so row 100 starts near 360.
  touch(second, 320, 161, 100);
  host::FrameScaler scaler;
  std::vector<uint8_t> screen(960 * 720 * 4);
  scaler.scale_into(first.data(), 320, 200, 960, 720, screen.data(), 960 * 4,
                    host::PixelLayout::kXrgb8888);
  host::ChangeMap changed;
  std::vector<uint8_t> shown = first;
  ASSERT_TRUE(host::take_changed_blocks(shown, second, 320, changed));
  const host::Rect drawn = scaler.update_into(second.data(), 320, 200, 960, 720, screen.data(),
                                              960 * 4, host::PixelLayout::kXrgb8888, changed);
  // One block of 8 source pixels, three times across; the row and its blends below.
  EXPECT_EQ(drawn.x, 160 * 3);
  EXPECT_EQ(drawn.w, 8 * 3);
  EXPECT_LE(drawn.h, 6);
  EXPECT_GE(drawn.y, 100 * 720 / 200 - 1);
}

TEST(FrameScalerUpdate, NothingChangedDrawsNothing) {
  const std::vector<uint8_t> rgb = picture(320, 200, 3);
  host::FrameScaler scaler;
  std::vector<uint8_t> screen(960 * 720 * 4);
  scaler.scale_into(rgb.data(), 320, 200, 960, 720, screen.data(), 960 * 4,
                    host::PixelLayout::kXrgb8888);
  host::ChangeMap none;
  std::vector<uint8_t> shown = rgb;
  // An empty map returns an empty Rect and writes nothing, which is why the scribble at byte 5
  // survives.
  ASSERT_FALSE(host::take_changed_blocks(shown, rgb, 320, none));
  std::vector<uint8_t> scribbled = screen;
  scribbled[5] ^= 0xFF;
  const host::Rect drawn = scaler.update_into(rgb.data(), 320, 200, 960, 720, scribbled.data(),
                                              960 * 4, host::PixelLayout::kXrgb8888, none);
  EXPECT_EQ(drawn, host::Rect{});
  EXPECT_NE(scribbled, screen);  // untouched: the scribble stays
  // Another size than last time: everything is drawn whatever the map says.
  std::vector<uint8_t> smaller(640 * 480 * 4);
  // The output size differs from the last call, so the whole 640x480 is drawn even though the map
  // is empty.
  const host::Rect all = scaler.update_into(rgb.data(), 320, 200, 640, 480, smaller.data(), 640 * 4,
                                            host::PixelLayout::kXrgb8888, none);
  EXPECT_EQ(all, (host::Rect{0, 0, 640, 480}));
}

}  // namespace
