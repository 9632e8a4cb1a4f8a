// The mosaic zoom of the title picture and the curtain dissolve.
#include <vector>

#include "effects/mosaic_dissolve.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;
using effects_test::Screen;
using effects_test::ScreenByte;
using effects_test::ScreenPixel;

class MosaicDissolveTest : public EffectsTest {
 protected:
  // Every byte of the 64 KB window different from its neighbours: (x + 7y) mod 256 on
  // the screen, 250 in the tail.
  static void Pattern() {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) vga::PutPixel(x, y, static_cast<uint8_t>(x + 7 * y));
    }
    for (uint32_t o = 64000; o < 65536; ++o) pc::vram_write(static_cast<uint16_t>(o), 250);
  }
  static uint8_t Original(int x, int y) { return static_cast<uint8_t>(x + 7 * y); }
};

TEST_F(MosaicDissolveTest, FirstStepSamplesRowOneAtColumnAPlusB) {
  Pattern();
  effects::MosaicStep(1);
  // Block (a, b) covers (a - 1..a, b - 1..b); the last block over pixel (x, y) is
  // (x + 1, y + 1) inside the grid, whose colour is row 1's pixel at x + y + 2.
  for (int y = 0; y <= 20; ++y) {
    for (int x = 0; x <= 20; ++x) {
      const int a = x < 20 ? x + 1 : 20;
      const int b = y < 20 ? y + 1 : 20;
      ASSERT_EQ(ScreenPixel(x, y), Original(a + b, 1)) << x << "," << y;
    }
  }
  EXPECT_EQ(ScreenPixel(19, 19), Original(40, 1));  // cell (20, 20): offset 360
  EXPECT_EQ(ScreenPixel(21, 0), Original(21, 0));
  EXPECT_EQ(ScreenPixel(0, 21), Original(0, 21));
}

TEST_F(MosaicDissolveTest, LargestBlocksWrapPastTheEndOfDisplayMemory) {
  Pattern();
  const uint8_t last_sample = ScreenByte(360);
  effects::MosaicStep(19);
  // Block (20, 20), drawn last, covers x and y 379..398: it lands at x 123..142,
  // rows 175..194.
  for (int y = 175; y <= 194; ++y) {
    for (int x = 123; x <= 142; ++x) ASSERT_EQ(ScreenPixel(x, y), last_sample) << x << "," << y;
  }
}

TEST_F(MosaicDissolveTest, ZoomShowsTheTitlePictureAndMakesNineteenPacedSteps) {
  const int64_t start = pc::now_ns();
  effects::MosaicZoom();
  EXPECT_GE(pc::now_ns() - start, 19 * 25'000'000);
  const vga::BuiltinPicture title = vga::TitlePicture();
  for (int k = 0; k < 256; ++k) {
    const auto p = &title.palette[3 * k];
    EXPECT_EQ(Dac(static_cast<uint8_t>(k)), (Rgb{p[0], p[1], p[2]})) << k;
  }
}

int g_between_calls = 0;
std::vector<uint8_t> g_at_between;

void RecordBetween() {
  ++g_between_calls;
  g_at_between = Screen();
  while (pc::keys_waiting() > 0) pc::read_key();
}

TEST_F(MosaicDissolveTest, DissolveSmearsFiftyStepsThenClosesTwentyFiveToAMiddleBand) {
  Pattern();
  vga::SetDacEntry(0, 63, 63, 63);
  g_between_calls = 0;
  effects::CurtainDissolve(RecordBetween);
  ASSERT_EQ(g_between_calls, 1);
  // After the smear: rows 0..99 hold row 99, row 100 its own, rows 101..199 row 101.
  for (int y = 0; y < 200; ++y) {
    const int from = y < 100 ? 99 : (y == 100 ? 100 : 101);
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(g_at_between[y * 320 + x], Original(x, from)) << x << "," << y;
    }
  }
  // After the curtains: only rows 98..102 remain.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t expected = 0;
      if (y == 98 || y == 99) expected = Original(x, 99);
      if (y == 100) expected = Original(x, 100);
      if (y == 101 || y == 102) expected = Original(x, 101);
      ASSERT_EQ(ScreenPixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(ScreenByte(64000 + 5), 0);  // row 200 of the tail was blackened too
  EXPECT_EQ(Dac(0), (Rgb{0, 0, 0}));
}

TEST_F(MosaicDissolveTest, KeyEndsTheSmearAndTheCurtainsStartAfresh) {
  Pattern();
  pc::push_char('k');
  g_between_calls = 0;
  effects::CurtainDissolve(RecordBetween);  // takes the key between the phases
  ASSERT_EQ(g_between_calls, 1);
  // One smear step: rows 199..200 and 0..1 changed, row 2 and row 198 untouched.
  EXPECT_EQ(g_at_between[0 * 320 + 5], Original(5, 1));
  EXPECT_EQ(g_at_between[2 * 320 + 5], Original(5, 2));
  EXPECT_EQ(g_at_between[198 * 320 + 5], Original(5, 198));
  // The curtains then run their full 25 steps: the band 98..102 is the picture's own.
  for (int y = 98; y <= 102; ++y) EXPECT_EQ(ScreenPixel(5, y), Original(5, y)) << y;
  EXPECT_EQ(ScreenPixel(5, 97), 0);
  EXPECT_EQ(ScreenPixel(5, 103), 0);
}

}  // namespace
