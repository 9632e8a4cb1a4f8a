// The starfield: its sine tables, the turn, the stars' greys and depths, and its frames.
#include <cmath>
#include <vector>

#include "effects/starfield.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;
using effects_test::ScreenByte;
using effects_test::ScreenPixel;

class StarfieldTest : public EffectsTest {
 protected:
  // Every star at the same point, angles 0.
  void PlaceAllStars(int16_t x, int16_t y, int16_t z) {
    for (effects::Star& s : effects::starfield.Stars) s = {x, y, z};
  }
};

TEST_F(StarfieldTest, SineTableIsTheRoundedSineScaledBy128) {
  const struct {
    int k;
    int value;
  } examples[] = {{0, 0},      {1, 3},      {2, 6},      {3, 9},    {4, 13},  {5, 16},
                  {60, 127},   {61, 128},   {67, 128},   {68, 127}, {128, 0}, {188, -127},
                  {189, -128}, {195, -128}, {196, -127}, {255, -3}};
  for (const auto& e : examples) {
    SCOPED_TRACE(testing::Message() << "k " << e.k);
    EXPECT_EQ(effects::SineTable[e.k], e.value) << e.k;
  }
  for (int k = 0; k < 256; ++k) {
    const long double exact = 128 * std::sin(2 * 3.14159265358979323846L * k / 256);
    EXPECT_EQ(effects::SineTable[k], static_cast<int>(std::lround(exact))) << k;
  }
}

TEST_F(StarfieldTest, ShiftedSineIsTheNegatedCosineTakenModulo255) {
  const struct {
    uint8_t a;
    int value;
  } cases[] = {{0, -128}, {1, -128}, {32, -91}, {62, -6}, {63, 0}, {64, 3}, {255, -128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << int(c.a));
    EXPECT_EQ(effects::ShiftedSineOf(c.a), c.value) << int(c.a);
  }
  for (int a = 0; a < 63; ++a) {
    EXPECT_EQ(effects::ShiftedSineOf(static_cast<uint8_t>(a)), effects::SineTable[a + 192]) << a;
  }
  EXPECT_EQ(effects::SineOf(200), effects::SineTable[200]);
}

TEST_F(StarfieldTest, TurnAtAnglesZeroIsTheIdentity) {
  const effects::Star points[] = {{0, 0, 0}, {124, -125, 50}, {-125, 124, -125}, {7, -3, 124}};
  for (const effects::Star& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    const effects::TurnedStar t = effects::TurnStar(p, 0, 0, 0);
    EXPECT_EQ(t.X, p.x);
    EXPECT_EQ(t.Y, p.y);
    EXPECT_EQ(t.Z, p.z);
  }
}

TEST_F(StarfieldTest, TurnTruncatesEachDivisionTowardsZero) {
  // a2 = 64 alone: S = 128, C = SineTable[1] = 3. u = (3x - 128z) / 128 and so on.
  const effects::Star s{10, 20, 30};
  const effects::TurnedStar t = effects::TurnStar(s, 0, 64, 0);
  const int u = (3 * 10 - 128 * 30) / 128;  // -29 (from -29.77)
  const int w = (128 * 10 + 3 * 30) / 128;  // 10 (from 10.70)
  const int v = (-128 * 20 - 0 * u) / 128;  // -20
  const int X = (0 * 20 + -128 * u) / 128;  // 29
  const int Y = (0 * w + -128 * v) / 128;   // 20
  const int Z = (-128 * w - 0 * v) / 128;   // -10
  EXPECT_EQ(t.X, X);
  EXPECT_EQ(t.Y, Y);
  EXPECT_EQ(t.Z, Z);
}

TEST_F(StarfieldTest, InitSetsAGreyRampOverEntries0To63AndStarsInTheCube) {
  vga::SetDacEntry(64, 1, 2, 3);
  effects::InitStarfield();
  for (int i : {0, 1, 30, 63}) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const auto g = static_cast<uint8_t>(i);
    EXPECT_EQ(Dac(g), (Rgb{g, g, g}));
  }
  EXPECT_EQ(Dac(64), (Rgb{1, 2, 3}));
  int low = 0, high = 0;
  for (const effects::Star& s : effects::starfield.Stars) {
    for (int16_t c : {s.x, s.y, s.z}) {
      ASSERT_GE(c, -125);
      ASSERT_LE(c, 124);
      low += c == -125;
      high += c == 124;
    }
  }
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);
}

TEST_F(StarfieldTest, StarsDrawInTheGreyOfTheirDepth) {
  // At angles 0 a star draws at (x * 250 / (250 - z) + 160, y * 250 / (250 - z) + 100)
  // in colour 30 + floor(z / 8).
  const struct {
    int16_t x, y, z;
    int screenX, screenY, colour;
  } cases[] = {{50, -20, 100, 243, 67, 42},   {0, 0, -1, 160, 100, 29},   {0, 0, -8, 160, 100, 29},
               {0, 0, -9, 160, 100, 28},      {0, 0, 7, 160, 100, 30},    {0, 0, 8, 160, 100, 31},
               {-124, 99, -125, 78, 166, 14}, {-13, 7, 124, 135, 113, 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    PlaceAllStars(c.x, c.y, c.z);
    effects::starfield.a1 = effects::starfield.a2 = effects::starfield.a3 = 0;
    effects::StarfieldFrame();
    EXPECT_EQ(ScreenPixel(c.screenX, c.screenY), c.colour) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(effects::starfield.previousX[0], c.screenX);
    EXPECT_EQ(effects::starfield.previousY[0], c.screenY);
    vga::FillScreen(0);
  }
}

TEST_F(StarfieldTest, DepthWrapsFromTheFrontFaceToTheBack) {
  const struct {
    int16_t before, after;
  } cases[] = {{115, -125}, {110, 125}, {125, -125}, {111, 126 - 251}, {-125, -110}, {0, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.before);
    PlaceAllStars(1, 1, c.before);
    effects::StarfieldFrame();
    EXPECT_EQ(effects::starfield.Stars[0].z, c.after) << c.before;
  }
}

TEST_F(StarfieldTest, FirstFrameErasesPixelZeroZeroAndAnglesAdvance) {
  vga::PutPixel(0, 0, 77);
  vga::PutPixel(1, 0, 78);
  PlaceAllStars(50, 50, 0);
  effects::StarfieldFrame();
  EXPECT_EQ(ScreenPixel(0, 0), 0);
  EXPECT_EQ(ScreenPixel(1, 0), 78);
  EXPECT_EQ(effects::starfield.a1, 1);
  EXPECT_EQ(effects::starfield.a2, 1);
  EXPECT_EQ(effects::starfield.a3, 1);
  // The next frame erases where each star was drawn.
  const int x = effects::starfield.previousX[0], y = effects::starfield.previousY[0];
  EXPECT_NE(ScreenPixel(x, y), 0);
  effects::StarfieldFrame();
  EXPECT_EQ(ScreenPixel(x, y), 0);
}

TEST_F(StarfieldTest, PositionsOffTheScreenAreNeitherDrawnNorErased) {
  // Previous positions x = -3 (65533 unsigned) and y = 200 are not erased, and a star
  // projected left of the screen is not drawn.
  vga::PutPixel(317, 9, 5);     // where x = -3, y = 10 would land if unclipped
  pc::vram_write(64005, 6);     // y = 200, x = 5: the undisplayed tail
  PlaceAllStars(-125, 0, 115);  // 250 * -125 / 135 + 160 = -71: not drawn
  for (int n = 0; n < effects::kStarCount; ++n) {
    effects::starfield.previousX[n] = static_cast<uint16_t>(n % 2 ? -3 : 5);
    effects::starfield.previousY[n] = static_cast<uint16_t>(n % 2 ? 10 : 200);
  }
  effects::StarfieldFrame();
  EXPECT_EQ(ScreenPixel(317, 9), 5);
  EXPECT_EQ(ScreenByte(64005), 6);
  EXPECT_EQ(static_cast<int16_t>(effects::starfield.previousX[0]), -71);
  EXPECT_EQ(ScreenByte(static_cast<uint16_t>(100 * 320 - 71)), 0);
}

TEST_F(StarfieldTest, EachFrameStartsRightAfterTheNextRetraceEnds) {
  PlaceAllStars(0, 0, 0);
  effects::StarfieldFrame();
  const uint64_t frame = pc::frames_begun();
  pc::machine().set_port_logging(true);
  for (int i = 1; i <= 3; ++i) {
    pc::machine().port_log().clear();
    effects::StarfieldFrame();
    EXPECT_EQ(pc::frames_begun(), frame + i);
    // The frame's status reads: first with the retrace bit clear, then set, and the
    // last one clear again.
    std::vector<pc::PortAccess> log;
    for (const pc::PortAccess& a : pc::machine().port_log()) {
      if (a.port == 0x3DA) log.push_back(a);
    }
    const size_t n = log.size();
    ASSERT_GE(n, 3u);
    size_t i_set = 0;
    while (i_set < n && (log[i_set].value & 0x08) == 0) ++i_set;
    EXPECT_GT(i_set, 0u);
    EXPECT_LT(i_set, n - 1);
    EXPECT_EQ(log[n - 1].value & 0x08, 0);
    for (size_t k = i_set; k + 1 < n; ++k) EXPECT_NE(log[k].value & 0x08, 0);
  }
}

}  // namespace
