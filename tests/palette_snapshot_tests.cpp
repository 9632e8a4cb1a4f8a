// The palette snapshot's rotation, and the rectangle and block fills.
#include <array>
#include <vector>

#include "effects/palette_snapshot.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;
using effects_test::ScreenByte;

class PaletteSnapshotTest : public EffectsTest {
 protected:
  // Port logging is switched on so the rotation test can read back the DAC index writes made
  // during one rotation.
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.port_log = true;
    return c;
  }
  // DAC entry k := (k mod 64, k / 4, 63 - k mod 64).
  static void DistinctPalette() {
    for (int k = 0; k < 256; ++k) {
      vga::SetDacEntry(static_cast<uint8_t>(k), static_cast<uint8_t>(k % 64),
                       static_cast<uint8_t>(k / 4), static_cast<uint8_t>(63 - k % 64));
    }
  }
};

TEST_F(PaletteSnapshotTest, RotationMovesEveryEntryOneUpAndWritesEntry0Last) {
  DistinctPalette();
  const auto snapshot = pc::dac_contents();
  effects::SavePalette();
  // The log is cleared only after saving, so the index writes counted below come from the rotation
  // alone.
  pc::machine().port_log().clear();
  const uint64_t frame = pc::frames_begun();
  effects::RotateSavedPalette();
  EXPECT_EQ(pc::frames_begun(), frame + 1);
  for (int k = 0; k < 256; ++k) {
    // Entry k should hold what entry k-1 held before the rotation, and entry 0 wraps to 255: for k
    // = 0, from = 255.
    const int from = (k + 255) % 256;
    EXPECT_EQ(Dac(static_cast<uint8_t>(k)),
              (Rgb{snapshot[3 * from], snapshot[3 * from + 1], snapshot[3 * from + 2]}))
        << k;
  }
  std::vector<uint8_t> indices;
  for (const pc::PortAccess& a : pc::machine().port_log()) {
    // Only writes to 0x3C8, the DAC write-index port, are kept, so the vector lists the order in
    // which the entries were addressed.
    if (a.write && a.port == 0x3C8) indices.push_back(a.value);
  }
  ASSERT_EQ(indices.size(), 256u);
  EXPECT_EQ(indices.front(), 1);
  EXPECT_EQ(indices[254], 255);
  EXPECT_EQ(indices.back(), 0);
}

TEST_F(PaletteSnapshotTest, TwoHundredFiftySixRotationsRestoreTheSnapshot) {
  DistinctPalette();
  const auto snapshot = pc::dac_contents();
  effects::SavePalette();
  // 255 rotations leave every entry one step short of home, so the palette must still differ from
  // the snapshot.
  for (int i = 0; i < 255; ++i) effects::RotateSavedPalette();
  EXPECT_NE(pc::dac_contents(), snapshot);
  effects::RotateSavedPalette();
  EXPECT_EQ(pc::dac_contents(), snapshot);
}

TEST_F(PaletteSnapshotTest, FillRectIsInclusiveAndDoesNotClip) {
  vga::FillScreen(1);
  // A single column at x = 10, rows 5 to 200 inclusive, is 196 pixels; row 200 lies at offset
  // 64010, past the 64000 visible bytes.
  effects::FillRect(10, 5, 10, 200, 9);
  int coloured = 0;
  for (uint32_t o = 0; o < 65536; ++o) coloured += ScreenByte(static_cast<uint16_t>(o)) == 9;
  EXPECT_EQ(coloured, 195 + 1);
  for (int y = 5; y < 200; ++y) EXPECT_EQ(ScreenByte(static_cast<uint16_t>(y * 320 + 10)), 9) << y;
  EXPECT_EQ(ScreenByte(64010), 9);  // row 200: the undisplayed tail

  vga::FillScreen(1);
  // Reversed bounds on either axis must leave the screen untouched.
  effects::FillRect(20, 0, 19, 10, 9);  // x1 > x2
  effects::FillRect(0, 20, 10, 19, 9);  // y1 > y2
  for (uint32_t o = 0; o < 64000; ++o) ASSERT_EQ(ScreenByte(static_cast<uint16_t>(o)), 1);
}

TEST_F(PaletteSnapshotTest, FillBlockCoversSizePlusOneSquareAndWrapsPast64K) {
  const struct {
    uint16_t a, b, size;
    int x0, y0, side;  // where the square shows on the screen
  } cases[] = {
      {1, 1, 1, 0, 0, 2},
      {3, 2, 5, 14, 9, 6},
      {20, 20, 19, 123, 175, 20},  // x and y 379..398: offsets past 65535 wrap
  };
  // The cases fit a square of side size + 1 starting at (a * size - 1, b * size - 1). For example,
  // for 20, 20, 19 the start offset is 379 * 320 + 379 = 121659, which wraps modulo 65536 to
  // 56123, that is row 175, column 123.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "block at " << c.a << "," << c.b << " of size " << c.size);
    vga::FillScreen(1);
    effects::FillBlock(c.a, c.b, 7, c.size);
    int coloured = 0;
    // All 65536 offsets are counted, so any stray write outside the square raises the count.
    for (uint32_t o = 0; o < 65536; ++o) coloured += ScreenByte(static_cast<uint16_t>(o)) == 7;
    EXPECT_EQ(coloured, c.side * c.side) << c.a << "," << c.b;
    for (int y = c.y0; y < c.y0 + c.side; ++y) {
      for (int x = c.x0; x < c.x0 + c.side; ++x) {
        ASSERT_EQ(ScreenByte(static_cast<uint16_t>(y * 320 + x)), 7) << x << "," << y;
      }
    }
  }
}

}  // namespace
