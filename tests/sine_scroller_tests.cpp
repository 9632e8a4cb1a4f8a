// The sine scroller: its wave table, the ROM font, the glyphs, the palette cycle, its frames
// and its end.
#include <cmath>
#include <string>
#include <vector>

#include "effects/sine_scroller.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::FontBit;
using effects_test::Rgb;
using effects_test::Screen;
using effects_test::ScreenPixel;

class SineScrollerTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    effects::GetRomFont();
    effects::BuildWaveTable();
  }
  // Runs frames 1..n of the scroller from its start.
  void RunFrames(int n) {
    effects::StartSineScroller();
    for (int i = 0; i < n; ++i) effects::SineScrollerFrame();
  }
  // Whether cell i shows character c in colour i with its top row at y, and nothing
  // but colour 0 where c has clear bits.
  void ExpectCell(int i, uint8_t c, int y) {
    const int x = 60 + 8 * i;
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) {
        const uint8_t expected = FontBit(effects::RomFont, c, r, k) ? i : 0;
        ASSERT_EQ(ScreenPixel(x + k, y + r), expected)
            << "cell " << i << " row " << r << " column " << k;
      }
    }
  }
};

TEST_F(SineScrollerTest, WaveTableHoldsThreePeriodsBetween125And175) {
  const struct {
    int index;
    int value;
  } examples[] = {{0, 150}, {1, 152}, {21, 175}, {64, 125}, {254, 148}, {255, 150}};
  for (const auto& e : examples) {
    SCOPED_TRACE(testing::Message() << "index " << e.index);
    EXPECT_EQ(effects::WaveTable[e.index], e.value) << e.index;
  }
  for (int i = 0; i < 256; ++i) {
    EXPECT_GE(effects::WaveTable[i], 125) << i;
    EXPECT_LE(effects::WaveTable[i], 175) << i;
  }
  for (int i = 0; i + 85 < 256; ++i)
    EXPECT_EQ(effects::WaveTable[i], effects::WaveTable[i + 85]) << i;
}

TEST_F(SineScrollerTest, RomFontIsTheBiosGraphicsFont) {
  EXPECT_EQ(effects::RomFont, pc::bios_font_8x8());
}

TEST_F(SineScrollerTest, GlyphsSetOnlyTheirBitsAndCellsEraseWholly) {
  vga::FillScreen(7);
  effects::DrawGlyph('A', 100, 50, 33);
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(ScreenPixel(100 + k, 50 + r), FontBit(effects::RomFont, 'A', r, k) ? 33 : 7);
    }
  }
  effects::EraseCell(100, 50);
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ScreenPixel(100 + k, 50 + r), 0);
  }
  EXPECT_EQ(ScreenPixel(108, 50), 7);
  EXPECT_EQ(ScreenPixel(100, 58), 7);
}

TEST_F(SineScrollerTest, FirstFramesShowTheLeadingSpacesAndHInCellTwenty) {
  RunFrames(1);
  ExpectCell(20, 'H', effects::WaveTable[40]);
  // The 19 spaces draw nothing: only the H's pixels are set in the text band.
  const std::vector<uint8_t> screen = Screen();
  int set = 0;
  for (uint8_t p : screen) set += p != 0;
  int hBits = 0;
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) hBits += FontBit(effects::RomFont, 'H', r, k);
  }
  EXPECT_EQ(set, hBits);

  // Frame 9 still has H in cell 20; frame 10 moves it to cell 19, "o" into cell 20.
  RunFrames(9);
  ExpectCell(20, 'H', effects::WaveTable[(40 + 8) % 255]);
  effects::SineScrollerFrame();
  ExpectCell(19, 'H', effects::WaveTable[(38 + 9) % 255]);
  ExpectCell(20, 'o', effects::WaveTable[(40 + 9) % 255]);
}

TEST_F(SineScrollerTest, PaletteCyclesGreysThroughEveryEntryIncludingTheBackground) {
  RunFrames(1);  // shade 2
  for (int k : {0, 1, 20, 61, 62, 255}) {
    SCOPED_TRACE(testing::Message() << "entry " << k);
    const auto grey = static_cast<uint8_t>((k + 2) % 64);
    EXPECT_EQ(Dac(static_cast<uint8_t>(k)), (Rgb{grey, grey, grey})) << k;
  }
  effects::SineScrollerFrame();  // shade 4
  EXPECT_EQ(Dac(0), (Rgb{4, 4, 4}));
}

TEST_F(SineScrollerTest, WavePausesForOneFrameWhenPhaseWraps) {
  // Frames 255..257 all show text position 26; frame 256 draws with phase 255 and
  // frame 257 with phase 0, which index the same wave.
  RunFrames(255);
  const std::vector<uint8_t> frame255 = Screen();
  effects::SineScrollerFrame();
  const std::vector<uint8_t> frame256 = Screen();
  effects::SineScrollerFrame();
  const std::vector<uint8_t> frame257 = Screen();
  EXPECT_EQ(effects::scroller.position, 26);
  EXPECT_NE(frame255, frame256);
  EXPECT_EQ(frame256, frame257);
  effects::SineScrollerFrame();
  EXPECT_NE(Screen(), frame257);
}

TEST_F(SineScrollerTest, WindowShrinksAtTheEndOfTheText) {
  const struct {
    int position;
    int length;
  } cases[] = {{1, 20}, {71, 20}, {72, 19}, {88, 3}, {89, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position);
    RunFrames((c.position - 1) * 10);
    EXPECT_EQ(effects::scroller.position, c.position);
    EXPECT_EQ(effects::scroller.windowLength, c.length) << c.position;
  }
}

TEST_F(SineScrollerTest, RunsEightHundredEightyFramesAndEndsOnTheLastTwoCharacters) {
  const uint64_t first = pc::frames_begun();
  effects::RunSineScroller();
  EXPECT_EQ(pc::frames_begun() - first, 880u);
  // The last frame is drawn with phase 879 mod 256 = 111: cells 1 and 2 show "..",
  // and every other cell of the previous frame is erased.
  ExpectCell(1, '.', effects::WaveTable[(2 + 111) % 255]);
  ExpectCell(2, '.', effects::WaveTable[(4 + 111) % 255]);
  int set = 0;
  for (uint8_t p : Screen()) set += p != 0;
  int dotBits = 0;
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) dotBits += FontBit(effects::RomFont, '.', r, k);
  }
  EXPECT_EQ(set, 2 * dotBits);
}

TEST_F(SineScrollerTest, WaitingKeyEndsTheSceneAfterOneFrameAndStaysWaiting) {
  pc::push_char('x');
  const uint64_t first = pc::frames_begun();
  effects::RunSineScroller();
  EXPECT_EQ(pc::frames_begun() - first, 1u);
  EXPECT_EQ(pc::keys_waiting(), 1);
}

}  // namespace
