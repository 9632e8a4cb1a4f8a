// The unchained mode: its switch, planar pixels, the display start, and the text lines.
#include <cstring>
#include <tuple>
#include <vector>

#include "effects/greetings_reader.h"
#include "effects/sine_scroller.h"
#include "effects/unchained_text.h"
#include "effects_fixture.h"

namespace {

using effects_test::FontBit;
using effects_test::PlanarPixel;

class UnchainedTextTest : public EffectsTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.port_log = true;
    return c;
  }
  // SetUnchainedMode runs here before the log is cleared, so its own register writes never reach
  // the tests. The mode-switch test calls it a second time so that it can see those writes.
  void SetUp() override {
    EffectsTest::SetUp();
    effects::SetUnchainedMode();
    effects::GetRomFont();
    pc::machine().port_log().clear();
  }
  // The writes to the port pair at `index_port`, as (index, value) pairs.
  static std::vector<std::pair<uint8_t, uint8_t>> RegisterWrites(uint16_t index_port) {
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    const auto& log = pc::machine().port_log();
    // A write to the index port counts only when the very next logged access is a write to the
    // data port after it. For example, 0x02 written to 0x3C4 followed by 0x0F written to 0x3C5
    // yields the pair (0x02, 0x0F). The `i + 1` bound keeps the look-ahead inside the log,
    // including when the log is empty.
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      if (log[i].write && log[i].port == index_port && log[i + 1].write &&
          log[i + 1].port == index_port + 1) {
        writes.emplace_back(log[i].value, log[i + 1].value);
      }
    }
    return writes;
  }
  // Entries are numbered from 1, so n = 3 fills GreetingLines[2]. Only strlen(text) bytes are
  // copied, with no terminator, and `length` is set on its own.
  static void SetEntry(uint8_t n, const char* text, uint8_t length) {
    effects::GreetingEntry& e = effects::greetingText.GreetingLines[n - 1];
    e.length = length;
    std::memcpy(e.characters, text, std::strlen(text));
  }
};

TEST_F(UnchainedTextTest, ModeSwitchSetsTheRegistersAndClearsAllFourPlanes) {
  // Dirty every plane, then switch again.
  pc::outpw(0x3C4, 0x0F02);
  // The map mask 0x0F was just set, so this fill reaches all four planes. The zero check below can
  // then pass only if the second switch clears every plane.
  pc::vram_fill(0, 0x5A, 65536);
  pc::machine().port_log().clear();
  effects::SetUnchainedMode();
  // Both the values and their order are compared, because vector equality is ordered.
  EXPECT_EQ(RegisterWrites(0x3C4),
            (std::vector<std::pair<uint8_t, uint8_t>>{{0x04, 0x06}, {0x02, 0x0F}}));
  EXPECT_EQ(RegisterWrites(0x3D4),
            (std::vector<std::pair<uint8_t, uint8_t>>{{0x14, 0x00}, {0x17, 0xE3}}));
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t offset = 0; offset < 65536; ++offset) {
      ASSERT_EQ(pc::plane_byte(plane, static_cast<uint16_t>(offset)), 0) << plane << ":" << offset;
    }
  }
  EXPECT_EQ(pc::display_start(), 0);
}

TEST_F(UnchainedTextTest, PutPixelPlanarSelectsOnePlaneAndWrapsItsAddress) {
  // The plane is x mod 4 and the offset is y*80 + x/4, wrapped to 16 bits. For example, (5, 1)
  // gives plane 1 and 80 + 1 = 81; (1, 820) gives 65600, which wraps to 64; (65535, 0) gives
  // 65535/4 = 16383 on plane 3.
  const struct {
    uint16_t x, y;
    int plane;
    uint16_t offset;
  } cases[] = {{0, 0, 0, 0},       {5, 1, 1, 81},   {319, 199, 3, 15999},
               {2, 819, 2, 65520}, {1, 820, 1, 64}, {65535, 0, 3, 16383}};
  uint8_t colour = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    pc::machine().port_log().clear();
    // Each call must set the map mask once, to the one plane's bit only. The other three planes at
    // that offset must stay zero. A fresh colour per case makes a stale byte from an earlier case
    // show up.
    effects::PutPixelPlanar(c.x, c.y, colour);
    EXPECT_EQ(RegisterWrites(0x3C4),
              (std::vector<std::pair<uint8_t, uint8_t>>{{0x02, uint8_t(1 << c.plane)}}));
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(pc::plane_byte(plane, c.offset), plane == c.plane ? colour : 0)
          << c.x << "," << c.y << " plane " << plane;
    }
    ++colour;
  }
}

TEST_F(UnchainedTextTest, DisplayStartWritesHighThenLowByte) {
  // The high byte goes to CRTC register 0x0C first, then the low byte to 0x0D: 0x1234 gives 0x12
  // and then 0x34.
  effects::SetDisplayStart(0x1234);
  EXPECT_EQ(RegisterWrites(0x3D4),
            (std::vector<std::pair<uint8_t, uint8_t>>{{0x0C, 0x12}, {0x0D, 0x34}}));
  EXPECT_EQ(pc::display_start(), 0x1234);
}

TEST_F(UnchainedTextTest, StartAt64000WrapsTheViewAndShiftsItBy64Pixels) {
  vga::SetDacEntry(1, 63, 0, 0);   // red
  vga::SetDacEntry(2, 0, 63, 0);   // green
  vga::SetDacEntry(3, 0, 0, 63);   // blue
  vga::SetDacEntry(4, 63, 63, 0);  // yellow
  effects::PutPixelPlanar(0, 800, 1);
  effects::PutPixelPlanar(0, 819, 2);  // byte 65520: the last 16 bytes of the window
  effects::PutPixelPlanar(0, 0, 3);
  effects::PutPixelPlanar(0, 1, 4);
  // 64000 / 80 bytes per row = row 800. The window holds 819.2 rows, so screen row 19 shows only
  // row 819's last 16 bytes, which is 64 pixels. Scan-out then continues from byte 0. Every later
  // screen row therefore starts 16 bytes early, placing virtual row 1 at x = 64.
  effects::SetDisplayStart(64000);
  pc::Frame frame;
  pc::render_frame(frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  // Only which channels are lit is compared, so the result does not depend on how six-bit DAC
  // values are widened.
  const auto colour_at = [&](int x, int y) {
    const uint8_t* p = &frame.rgb[(y * 320 + x) * 3];
    return std::tuple{p[0] > 0, p[1] > 0, p[2] > 0};
  };
  EXPECT_EQ(colour_at(0, 0), std::tuple(true, false, false));    // virtual row 800
  EXPECT_EQ(colour_at(0, 19), std::tuple(false, true, false));   // row 819's 16 bytes
  EXPECT_EQ(colour_at(64, 19), std::tuple(false, false, true));  // then memory from 0
  EXPECT_EQ(colour_at(64, 20), std::tuple(true, true, false));   // virtual row 1, 64 right
  // (0, 20) is byte 64, which is pixel 256 of virtual row 0. Nothing was drawn there.
  EXPECT_EQ(colour_at(0, 20), std::tuple(false, false, false));
}

TEST_F(UnchainedTextTest, TextLineIsOpaqueFortyCharactersInColourTen) {
  // Row 40..47 full of colour 99 beforehand, row 48 too.
  pc::outpw(0x3C4, 0x0F02);
  // Each row has 80 bytes per plane, so this fills rows 40 to 48. Row 48 stays as a sentinel that
  // DrawTextLine must not touch.
  pc::vram_fill(80 * 40, 99, 80 * 9);
  SetEntry(3, "Hi!", 3);
  effects::DrawTextLine(3, 40);
  const char expected[] = "Hi!";
  for (int x = 0; x < 320; ++x) {
    // All 40 cells are drawn. Cells past the text's 3 characters are expected to show code 0, and
    // unlit font bits must be 0, not the old 99, which proves the line is opaque.
    const uint8_t c = x < 24 ? static_cast<uint8_t>(expected[x / 8]) : 0;
    for (int j = 0; j < 8; ++j) {
      ASSERT_EQ(PlanarPixel(x, 40 + j), FontBit(effects::RomFont, c, j, x % 8) ? 10 : 0)
          << x << "," << j;
    }
    ASSERT_EQ(PlanarPixel(x, 48), 99) << x;
  }
}

TEST_F(UnchainedTextTest, CharactersBeyondFortyAreNeverDrawn) {
  // Characters 1..40 blank, 41..50 solid blocks (CP437 219): nothing spills into the
  // next row.
  pc::outpw(0x3C4, 0x0F02);
  pc::vram_fill(80 * 8, 99, 80);
  effects::GreetingEntry& e = effects::greetingText.GreetingLines[0];
  // The length of 50 exceeds the 40 cells that fit in 320 pixels. The ten blocks past cell 40 must
  // not wrap into row 8, which still holds its 99s.
  e.length = 50;
  std::memset(e.characters, ' ', 40);
  std::memset(e.characters + 40, 219, 10);
  effects::DrawTextLine(1, 0);
  for (int x = 0; x < 320; ++x) {
    for (int j = 0; j < 8; ++j) ASSERT_EQ(PlanarPixel(x, j), 0);
    ASSERT_EQ(PlanarPixel(x, 8), 99) << x;
  }
}

}  // namespace
