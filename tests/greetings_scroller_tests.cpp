/*
 * Tests the greetings scene: reading greeting.s into 100 entries of at most 50 characters, and
 * drawing entries into the virtual picture as the display start address scrolls through an
 * 801-frame cycle. It also covers the part of the view that wraps past address 65535, the grey
 * pulse on DAC entries 1..63, and which keys end the scene. Text is written into a data directory
 * that the machine's configuration points at. Frames are stepped one GreetingsFrame call at a time
 * after StartGreetings, and pixels are read back plane by plane.
 */
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "effects/greetings_reader.h"
#include "effects/greetings_scroller.h"
#include "effects/sine_scroller.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::FontBit;
using effects_test::PlanarPixel;
using effects_test::Rgb;

class GreetingsTest : public EffectsTest {
 protected:
  pc::MachineConfig config() const override { return demo_test::ConfigFor(dir_); }
  void WriteText(const std::string& text) { dir_.write("greeting.s", demo_test::Bytes(text)); }
  // Entries are numbered from 1. Only `length` characters are copied, so trailing zero bytes are
  // not compared here.
  static std::string Entry(int n) {
    const effects::GreetingEntry& e = effects::greetingText.GreetingLines[n - 1];
    return std::string(reinterpret_cast<const char*>(e.characters), e.length);
  }
  // Whether rows y..y+7 of the virtual picture show the first 40 characters of `text`.
  static bool RowShows(int y, const std::string& text) {
    for (int x = 0; x < 320; ++x) {
      // Past the end of `text` the cell is compared with the glyph of code 0. A font bit that is
      // set must read colour 10, and a clear bit colour 0.
      const auto c =
          static_cast<uint8_t>(static_cast<size_t>(x / 8) < text.size() ? text[x / 8] : 0);
      for (int j = 0; j < 8; ++j) {
        if (PlanarPixel(x, y + j) != (FontBit(effects::RomFont, c, j, x % 8) ? 10 : 0))
          return false;
      }
    }
    return true;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) effects::GreetingsFrame();
  }
  demo_test::DataDir dir_;
};

TEST_F(GreetingsTest, FileRulesForLinesAndTheirLengths) {
  // s60 is 50 'b' and then 10 'c', so keeping 50 characters drops exactly the 'c's.
  const std::string s45(45, 'a'), s60 = std::string(50, 'b') + std::string(10, 'c');
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
  } cases[] = {
      {"three lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
      {"no final CR", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
      {"LF alone is a character", "a\nb\r\n", {"a\nb"}},
      {"45 characters are kept", s45 + "\r\nnext\r\n", {s45, "next"}},
      {"60 characters keep 50", s60 + "\r\nnext\r\n", {std::string(50, 'b'), "next"}},
      {"Ctrl-Z ends the text", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
  };
  for (const auto& c : cases) {
    WriteText(c.text);
    pc::dos_close(effects::ReadGreetings());
    EXPECT_EQ(effects::greetingText.linesRead, c.entries.size()) << c.what;
    // All 100 entries are checked in every case. Entries past linesRead must be empty and bytes
    // past a length must be zero, so one case's text cannot survive into the next.
    for (int n = 1; n <= 100; ++n) {
      const std::string expected = n <= static_cast<int>(c.entries.size()) ? c.entries[n - 1] : "";
      ASSERT_EQ(Entry(n), expected) << c.what << " entry " << n;
      const effects::GreetingEntry& e = effects::greetingText.GreetingLines[n - 1];
      for (int i = e.length; i < 50; ++i) ASSERT_EQ(e.characters[i], 0) << c.what << " " << n;
    }
  }
}

TEST_F(GreetingsTest, OnlyTheFirstHundredLinesAreKept) {
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteText(text);
  effects::ReadGreetings();
  EXPECT_EQ(effects::greetingText.linesRead, 100);
  EXPECT_EQ(Entry(1), "line 1");
  EXPECT_EQ(Entry(100), "line 100");
}

TEST_F(GreetingsTest, MissingFileEndsWithRuntimeError2) {
  EXPECT_EQ(demo_test::RunToEnd(effects::GreetingsScroller), 2);
}

TEST_F(GreetingsTest, CycleOf801FramesDrawsEveryEntryAndScrollsByTheStartAddress) {
  WriteText("ALPHA\r\nBRAVO\r\nCHARLIE");
  effects::StartGreetings();
  // Frame 1 (ScrollRow 200) draws entry 1 at row 200, frame 9 entry 2 at row 208.
  Frames(1);
  EXPECT_TRUE(RowShows(200, "ALPHA"));
  EXPECT_EQ(pc::display_start(), 0);
  Frames(16);
  EXPECT_TRUE(RowShows(208, "BRAVO"));
  EXPECT_TRUE(RowShows(216, "CHARLIE"));
  EXPECT_EQ(pc::display_start(), 16 * 80);
  // Mark row 200 to see it drawn again at the end of the cycle (ScrollRow 1000).
  pc::outpw(0x3C4, 0x0F02);
  pc::vram_fill(200 * 80, 99, 80);
  Frames(800 - 17);  // frames 18..800, ScrollRow 217..999
  EXPECT_EQ(pc::display_start(), 799 * 80);
  // Row 200 is still marked at frame 800, so it has not been redrawn during the cycle.
  EXPECT_EQ(PlanarPixel(0, 200), 99);
  EXPECT_TRUE(RowShows(0, ""));  // entry 76, empty, at ScrollRow 800
  Frames(1);                     // frame 801: ScrollRow 1000
  // ScrollRow 1000 gives (1000 - 200) × 80 = 64000. The cycle then restarts with ScrollRow at 200
  // and NextLine at 1.
  EXPECT_EQ(pc::display_start(), 64000);
  EXPECT_TRUE(RowShows(200, "ALPHA"));
  EXPECT_EQ(effects::greetings.ScrollRow, 200);
  EXPECT_EQ(effects::greetings.NextLine, 1);
  // The next cycle starts over at row 200 with entry 1, then entry 2 at 208.
  pc::vram_fill(200 * 80, 99, 80);
  Frames(1);
  EXPECT_EQ(pc::display_start(), 0);
  EXPECT_TRUE(RowShows(200, "ALPHA"));
  Frames(8);
  EXPECT_TRUE(RowShows(208, "BRAVO"));
}

// The view passes display address 65535 from ScrollRow 820 on and goes on at address 0,
// 64 pixels to the side of the row grid: what shows there is entries 76..100, drawn at
// rows 0..192. A text of 75 lines leaves them blank, so every line is seen whole; a 76th
// line shows shifted.
TEST_F(GreetingsTest, SeventyFiveLinesAreShownWholeAndTheNextComesThroughTheWrap) {
  const struct {
    int lines;
    bool wrapped_text_seen;
  } cases[] = {{75, false}, {76, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    std::string text;
    // Each line is 40 full-block characters, so any drawn line lights its whole row.
    for (int i = 0; i < c.lines; ++i) text += std::string(40, '\xDB') + "\r\n";
    WriteText(text);
    driver::ResetDemo();
    effects::StartGreetings();
    int lit_frames = 0;
    for (int frame = 0; frame < 801; ++frame) {
      effects::GreetingsFrame();
      const uint32_t start = pc::display_start();
      int lit = 0;
      // Only addresses from 65536 up are counted, each read as plane offset at - 65536, which is
      // what the wrapped part of the view shows.
      for (uint32_t at = start; at < start + 200 * 80; ++at) {
        if (at < 65536) continue;
        for (int plane = 0; plane < 4; ++plane) {
          lit += pc::plane_byte(plane, static_cast<uint16_t>(at - 65536)) != 0 ? 1 : 0;
        }
      }
      lit_frames += lit > 0 ? 1 : 0;
    }
    EXPECT_EQ(lit_frames > 0, c.wrapped_text_seen) << lit_frames << " frames";
  }
}

TEST_F(GreetingsTest, GreyLevelPulsesBetween10And63OnEntries1To63) {
  WriteText("x\r\n");
  effects::StartGreetings();
  const Rgb entry64 = Dac(64);
  const Rgb black{0, 0, 0};
  const struct {
    int frame;
    uint8_t level;
  } cases[] = {{1, 1},    {10, 10},  {63, 63},  {64, 62}, {116, 10},
               {117, 11}, {169, 63}, {170, 62}, {222, 10}};
  int done = 0;
  for (const auto& c : cases) {
    Frames(c.frame - done);
    done = c.frame;
    for (uint8_t k : {1, 10, 63}) EXPECT_EQ(Dac(k), (Rgb{c.level, c.level, c.level})) << c.frame;
    EXPECT_EQ(Dac(0), black);
  }
  EXPECT_EQ(Dac(64), entry64);
}

// Esc, Enter, 'a' and Alt+219 are waiting. The scene runs exactly four frames and takes every key,
// so one key is read per frame and only the fourth ends it.
TEST_F(GreetingsTest, OnlyKey219EndsTheSceneAndKeysAreReadOnePerFrame) {
  WriteText("x\r\n");
  pc::push_named_key("Esc");
  pc::push_named_key("Enter");
  pc::push_char('a');
  pc::push_alt_code(219);
  const uint64_t first = pc::frames_begun();
  effects::GreetingsScroller();
  EXPECT_EQ(pc::frames_begun() - first, 4u);
  EXPECT_EQ(pc::keys_waiting(), 0);
}

}  // namespace
