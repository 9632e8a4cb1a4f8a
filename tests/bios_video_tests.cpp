// The BIOS video services: graphics and text mode sets, and the cursor position.
#include <string>

#include "machine_fixture.h"

namespace {

using BiosVideoTest = MachineTest;

TEST_F(BiosVideoTest, GraphicsModeSetClearsPlanesLoadsDefaultDacAndTraces) {
  pc::vram_fill(0, 0x55, 65536);
  pc::bios_set_mode(0x03);
  pc::vram_fill(0, 0x55, 65536);  // not shown in text mode, still stored
  const int64_t before = pc::now_ns();
  pc::bios_set_mode(0x13);
  EXPECT_EQ(pc::now_ns() - before, pc::costs::kBiosModeSet_ns);
  EXPECT_EQ(pc::bios_video_mode(), 0x13);
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(pc::plane_byte(plane, 0), 0);
    EXPECT_EQ(pc::plane_byte(plane, 0xFFFF), 0);
  }
  const auto dac = pc::dac_contents();
  struct Entry {
    int index;
    uint8_t r, g, b;
  };
  // EGA colours, greys, the colour cube and the black tail.
  const Entry entries[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},   {15, 63, 63, 63},
                           {16, 0, 0, 0},    {24, 28, 28, 28}, {31, 63, 63, 63}, {32, 0, 0, 63},
                           {40, 63, 0, 0},   {48, 0, 63, 0},   {55, 0, 16, 63},  {56, 31, 31, 63},
                           {80, 45, 45, 63}, {104, 0, 0, 28},  {176, 0, 0, 16},  {247, 11, 12, 16},
                           {248, 0, 0, 0},   {255, 0, 0, 0}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << "entry " << e.index);
    EXPECT_EQ(dac[e.index * 3], e.r) << e.index;
    EXPECT_EQ(dac[e.index * 3 + 1], e.g) << e.index;
    EXPECT_EQ(dac[e.index * 3 + 2], e.b) << e.index;
  }
  const std::string& last = pc::trace_lines().back();
  EXPECT_EQ(last.substr(last.find(' ') + 1), "mode 13");
  EXPECT_EQ(pc::text_columns(), 0);
}

TEST_F(BiosVideoTest, TextModeSetsBlankTheScreenAndLoadTheTextPalette) {
  struct Case {
    uint8_t mode;
    int columns;
    const char* trace;
  };
  for (const Case c : {Case{0x03, 80, "mode 3"}, Case{0x01, 40, "mode 1"}}) {
    SCOPED_TRACE(c.trace);
    pc::text_vram_write(0, 'X');
    pc::text_vram_write(1, 0x4E);
    pc::bios_set_cursor(5, 7);
    pc::bios_set_mode(c.mode);
    EXPECT_EQ(pc::text_columns(), c.columns);
    EXPECT_EQ(pc::text_rows(), 25);
    EXPECT_EQ(pc::text_char(0, 0), ' ');
    EXPECT_EQ(pc::text_attr(0, 0), 0x07);
    EXPECT_EQ(pc::text_char(c.columns - 1, 24), ' ');
    EXPECT_EQ(pc::bios_cursor_row(), 0);
    EXPECT_EQ(pc::bios_cursor_column(), 0);
    const std::string& last = pc::trace_lines().back();
    EXPECT_EQ(last.substr(last.find(' ') + 1), c.trace);
    // Attribute colour 6 is brown through palette register 0x14; 8..15 are 0x38..0x3F.
    EXPECT_EQ(pc::text_colour_rgb(6), (std::array<uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(pc::text_colour_rgb(8), (std::array<uint8_t, 3>{21, 21, 21}));
    EXPECT_EQ(pc::text_colour_rgb(14), (std::array<uint8_t, 3>{63, 63, 21}));
  }
}

TEST_F(BiosVideoTest, CursorPositionProgramsTheCrtc) {
  pc::bios_set_mode(0x03);
  pc::bios_set_cursor(3, 10);
  EXPECT_EQ(pc::bios_cursor_row(), 3);
  EXPECT_EQ(pc::bios_cursor_column(), 10);
  pc::outp(pc::kCrtcIndex, 0x0E);
  const int high = pc::inp(pc::kCrtcData);
  pc::outp(pc::kCrtcIndex, 0x0F);
  const int low = pc::inp(pc::kCrtcData);
  EXPECT_EQ(high * 256 + low, 3 * 80 + 10);
}

}  // namespace
