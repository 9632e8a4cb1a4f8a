// The grey and blue palette ramps and their cycling.
#include "effects/ramp_palettes.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;

class RampPalettesTest : public EffectsTest {};

Rgb Grey(int level) {
  const auto g = static_cast<uint8_t>(level % 64);
  return {g, g, g};
}

TEST_F(RampPalettesTest, GreyRampFillsFourRampsWithEntry0Black) {
  effects::SetGreyRamp();
  for (int n = 0; n < 256; ++n) EXPECT_EQ(Dac(static_cast<uint8_t>(n)), Grey(n)) << n;
  EXPECT_EQ(Dac(63), Grey(63));
  EXPECT_EQ(Dac(64), Grey(0));
  EXPECT_EQ(Dac(0), Grey(0));
}

TEST_F(RampPalettesTest, GreyPassesShiftTheRampsByTenEachTime) {
  effects::SetGreyRamp();
  effects::GreyRampPass();  // k = 1
  EXPECT_EQ(Dac(0), Grey(1));
  EXPECT_EQ(Dac(63), Grey(0));
  for (int n = 0; n < 256; ++n) EXPECT_EQ(Dac(static_cast<uint8_t>(n)), Grey(n + 1)) << n;
  effects::GreyRampPass();  // k = 11
  for (int n = 0; n < 256; ++n) EXPECT_EQ(Dac(static_cast<uint8_t>(n)), Grey(n + 11)) << n;
}

TEST_F(RampPalettesTest, BlueRampExamplesAndUntouchedEntries) {
  vga::SetDacEntry(0, 1, 2, 3);
  vga::SetDacEntry(65, 4, 5, 6);
  effects::SetBlueRamp();
  const struct {
    uint8_t entry;
    Rgb rgb;
  } cases[] = {{1, {10, 10, 16}},  {2, {10, 10, 17}}, {3, {11, 11, 17}}, {32, {20, 20, 39}},
               {63, {31, 31, 63}}, {64, {31, 31, 0}}, {0, {1, 2, 3}},    {65, {4, 5, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << int(c.entry));
    EXPECT_EQ(Dac(c.entry), c.rgb) << int(c.entry);
  }
}

TEST_F(RampPalettesTest, BlueRampRoundsHalvesOfTheExactRatioDown) {
  // i * 49 / 64 ends in exactly .5 for i = 32 only; the divisor is a hair above 64/49,
  // so that entry rounds down, and every other entry rounds to nearest.
  effects::SetBlueRamp();
  for (int i = 1; i <= 64; ++i) {
    int nearest = i * 49 / 64;
    if (i * 49 % 64 > 32) ++nearest;
    EXPECT_EQ(Dac(static_cast<uint8_t>(i))[2], (15 + nearest) % 64) << i;
  }
}

TEST_F(RampPalettesTest, BlueCyclingStartsAtTheRampAndClimbsTenPerPass) {
  effects::SetBlueRamp();
  const auto ramp = pc::dac_contents();
  vga::SetGraphicsMode();
  effects::BlueRampPass();  // b = 10
  EXPECT_EQ(pc::dac_contents(), ramp);
  for (int pass = 0; pass < 4; ++pass) effects::BlueRampPass();  // b = 20..50
  EXPECT_EQ(Dac(1), (Rgb{50, 50, (50 + 5 + 1) % 64}));
  effects::BlueRampPass();  // b = 60
  EXPECT_EQ(Dac(1), (Rgb{60, 60, 2}));
  EXPECT_EQ(Dac(64), (Rgb{(60 + 21) % 64, (60 + 21) % 64, (60 + 5 + 49) % 64}));
}

}  // namespace
