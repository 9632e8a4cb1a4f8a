// The video's YUV frames: the colour conversion, the plane sizes, and the planes
// scaled as the RGB frame is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/picture/frame_scaler.h"
#include "host/picture/yuv_frame.h"

namespace {

TEST(YuvFrame, ColoursFollowBt709LimitedRange) {
  // Each colour's Y, Cb, Cr in 8-bit BT.709 with luma in 16..235, chroma in 16..240.
  struct Case {
    uint8_t r, g, b;
    int y, cb, cr;
  };
  const Case cases[] = {
      {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
      {0, 255, 0, 173, 42, 26},    {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
      {255, 255, 0, 219, 16, 138},
  };
  host::YuvFrameScaler scaler;
  std::vector<uint8_t> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    const std::vector<uint8_t> rgb = {c.r, c.g, c.b};
    scaler.scale(rgb.data(), 1, 1, 4, 2, out);
    ASSERT_EQ(out.size(), 4u * 2 + 2 * 2 * 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], c.y) << i;
    EXPECT_EQ(out[8], c.cb);
    EXPECT_EQ(out[9], c.cb);
    EXPECT_EQ(out[10], c.cr);
    EXPECT_EQ(out[11], c.cr);
  }
}

TEST(YuvFrame, OddSizesRoundTheChromaPlanesUp) {
  EXPECT_EQ(host::yuv420_bytes(1440, 1080), 1440u * 1080 * 3 / 2);
  EXPECT_EQ(host::yuv420_bytes(5, 3), 15u + 2 * 3 * 2);
  EXPECT_EQ(host::yuv420_bytes(0, 3), 0u);
}

TEST(YuvFrame, LumaIsTheScaledPicturesLuma) {
  // The picture is converted at its own size and then scaled; its luma must be what
  // converting the RGB frame scaled to the video's size gives, give or take rounding.
  constexpr int kW = 320, kH = 200, kOutW = 1440, kOutH = 1080;
  std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 37) ^ (i / 960 * 5));
  std::vector<uint8_t> scaled;
  host::FrameScaler rgb_scaler;
  rgb_scaler.scale(rgb.data(), kW, kH, kOutW, kOutH, scaled);
  std::vector<uint8_t> yuv;
  host::YuvFrameScaler yuv_scaler;
  yuv_scaler.scale(rgb.data(), kW, kH, kOutW, kOutH, yuv);
  ASSERT_EQ(yuv.size(), host::yuv420_bytes(kOutW, kOutH));
  int worst = 0;
  for (size_t i = 0; i < static_cast<size_t>(kOutW) * kOutH; ++i) {
    const double y =
        16 + (0.2126 * scaled[i * 3] + 0.7152 * scaled[i * 3 + 1] + 0.0722 * scaled[i * 3 + 2]) *
                 219.0 / 255.0;
    worst = std::max(worst, std::abs(static_cast<int>(y + 0.5) - int{yuv[i]}));
  }
  EXPECT_LE(worst, 2);
}

}  // namespace
