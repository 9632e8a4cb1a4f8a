// Palette band rotation: steps each way, and a whole pass's return and its time.
#include <array>
#include <cstring>

#include "effects/band_rotation.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;

class BandRotationTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    for (int k = 0; k < 256; ++k) {
      file_[3 * k] = static_cast<uint8_t>(k % 64);
      file_[3 * k + 1] = static_cast<uint8_t>(k / 64);
      file_[3 * k + 2] = static_cast<uint8_t>((k * 5) % 64);
    }
    std::memcpy(vga::LoadedPalette, file_.data(), 768);
    vga::SetPaletteBlock(file_.data());
  }
  Rgb FileEntry(int k) const { return {file_[3 * k], file_[3 * k + 1], file_[3 * k + 2]}; }
  std::array<uint8_t, 768> file_{};
};

TEST_F(BandRotationTest, ForwardStepsTurnTheBandAndLeaveTheRestStill) {
  const struct {
    int steps;
    int shift;
  } cases[] = {{1, 1}, {145, 0}, {256, 111}};
  int done = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps");
    for (; done < c.steps; ++done) effects::BandStepForward();
    for (int k = 0; k < 256; ++k) {
      const int from = k <= 144 ? (k + c.shift) % 145 : k;
      ASSERT_EQ(Dac(static_cast<uint8_t>(k)), FileEntry(from)) << c.steps << " entry " << k;
      ASSERT_EQ((Rgb{vga::LoadedPalette[3 * k], vga::LoadedPalette[3 * k + 1],
                     vga::LoadedPalette[3 * k + 2]}),
                FileEntry(from));
    }
  }
}

TEST_F(BandRotationTest, BackwardStepUndoesAForwardStep) {
  effects::BandStepForward();
  effects::BandStepBackward();
  EXPECT_EQ(0, std::memcmp(vga::LoadedPalette, file_.data(), 768));
  effects::BandStepBackward();
  EXPECT_EQ(Dac(0), FileEntry(144));
  EXPECT_EQ(Dac(1), FileEntry(0));
  EXPECT_EQ(Dac(145), FileEntry(145));
}

TEST_F(BandRotationTest, PassReturnsExactlyAndTakesAtLeast512Milliseconds) {
  const int64_t start = pc::now_ns();
  effects::PaletteBandRotation();
  EXPECT_GE(pc::now_ns() - start, 512'000'000);
  EXPECT_EQ(0, std::memcmp(vga::LoadedPalette, file_.data(), 768));
  const auto dac = pc::dac_contents();
  EXPECT_EQ(0, std::memcmp(dac.data(), file_.data(), 768));
}

}  // namespace
