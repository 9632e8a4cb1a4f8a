// The Esc check, the crash flash, the printer joke, the closing credits and the music's fade.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "driver/driver_state.h"
#include "driver/exit_screens.h"
#include "machine_fixture.h"
#include "vga/vga_services.h"

namespace {

using demo_test::RunToEnd;
using demo_test::TextRow;
using demo_test::Trimmed;

class ExitScreensTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    driver::ResetDemo();
    vga::SetGraphicsMode();
  }
};

TEST_F(ExitScreensTest, CheckEscapeTakesEveryWaitingKeyAndEndsOnlyOnEsc) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // (ASCII, scan)
    bool ends;
  };
  // The Alt+] case has ASCII 0 and scan code 27, which is Esc's ASCII value. It ending nothing
  // shows the check looks at the ASCII byte and not at the scan code.
  const Case cases[] = {
      {"no key", {}, false},
      {"ordinary keys", {{'a', 0x1E}, {13, pc::scan::kEnter}, {' ', pc::scan::kSpace}}, false},
      {"an extended key whose scan code is 27 (Alt+])", {{0, 0x1B}}, false},
      {"Esc after other keys", {{'a', 0x1E}, {27, pc::scan::kEsc}, {'b', 0x30}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases reset the machine again because an ending case leaves text mode and a key behind.
    pc::machine().reset({});
    driver::ResetDemo();
    vga::SetGraphicsMode();
    for (const auto& [ascii, scan] : c.keys) pc::push_key(ascii, scan);
    bool returned = false;
    // When CheckEscape returns, the lambda halts with 77. When it ends the run itself, the code is
    // 0 and `returned` stays false.
    const uint16_t code = RunToEnd([&] {
      driver::CheckEscape();
      returned = true;
      pc::halt(77);
    });
    EXPECT_EQ(returned, !c.ends);
    EXPECT_EQ(code, c.ends ? 0 : 77);
    // On Esc the program goes to 80-column text mode 3 with attribute 0x07 and prints nothing. 'a'
    // was taken before Esc and 'b' after it is left, so keys are taken one at a time up to Esc.
    if (c.ends) {
      EXPECT_EQ(pc::bios_video_mode(), 0x03);
      EXPECT_EQ(demo_test::ScreenText(), "");  // nothing is written
      EXPECT_EQ(pc::con_text_attr(), 0x07);
      EXPECT_EQ(pc::keys_waiting(), 1);  // the keys after Esc stay
    } else {
      // A call that does not end drains every waiting key and leaves the graphics mode as it was.
      EXPECT_EQ(pc::keys_waiting(), 0);
      EXPECT_EQ(pc::bios_video_mode(), 0x13);
    }
  }
}

// The two error lines are fixed text. Only the first cell's attribute is checked.
TEST_F(ExitScreensTest, CrashFlashWritesTwoErrorLinesOnAFortyColumnScreen) {
  driver::CrashFlash();
  EXPECT_EQ(pc::text_columns(), 40);
  EXPECT_EQ(demo_test::ScreenText(),
            "Runtime error 151 at 3929:0482\n"
            "Runtime error 159 at 3956:3021\n");
  EXPECT_EQ(pc::text_attr(0, 0), pc::con_normal_attr());
}

TEST_F(ExitScreensTest, PrinterJokeTakesSixSecondsAndEndsOnFiveRows) {
  const int64_t start = pc::now_ns();
  driver::PrinterJoke();
  const int64_t took = pc::now_ns() - start;
  // The window is 6 s of waiting plus less than 50 ms for everything else.
  EXPECT_GE(took, 6'000'000'000);
  EXPECT_LT(took, 6'050'000'000);  // plus two mode sets and the writes
  EXPECT_EQ(pc::text_columns(), 40);
  EXPECT_EQ(demo_test::ScreenText(),
            "Runtime error 151 at 3929:0482\n"
            "Runtime error 159 at 3956:3021\n"
            "\n"
            "Error 159 = No Paper In The Printer...\n"
            "There is no reason to print... :-)\n");
  // text_attr takes a zero-based row, so row 4 is the fifth and last line.
  EXPECT_EQ(pc::text_attr(0, 4), pc::con_normal_attr());
}

// Samples taken at 1, 3 and 5 s show the two error lines first, then the No Paper line, then the
// last line.
TEST_F(ExitScreensTest, PrinterJokeLinesAppearTwoSecondsApart) {
  demo_test::HostScript host;
  std::vector<std::string> seen;
  for (double t : {1.0, 3.0, 5.0}) {
    host.AtTime(t, [&] { seen.push_back(demo_test::ScreenText()); });
  }
  driver::PrinterJoke();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "Runtime error 151 at 3929:0482\nRuntime error 159 at 3956:3021\n");
  EXPECT_NE(seen[1].find("No Paper"), std::string::npos);
  EXPECT_EQ(seen[1].find("no reason"), std::string::npos);
  EXPECT_NE(seen[2].find("no reason"), std::string::npos);
}

// The credits, row by row: text and attribute (0x1F white on blue, 0x9A blinking light
// green on blue, 0x1B light cyan on blue, 0x0B light cyan on black).
struct CreditRow {
  int row;
  std::string text;
  uint8_t attr;
};

std::vector<CreditRow> ExpectedCredits() {
  const std::string blanks(46, ' ');
  const std::string double_line(42, '\xCD');
  return {
      {1, blanks, 0x1F},
      {2, "  Ironvalve 1996 - code by Valvekeeper of IV  ", 0x1F},
      {3, "  " + double_line + "  ", 0x1F},
      {4, "    Look out for something from Ironvalve     ", 0x9A},
      {5, "             Any Web, Any Time...             ", 0x1B},
      {6, blanks, 0x1B},
      {12, "                     How can I get something from you?", 0x0B},
      {13, std::string(21, ' ') + std::string(33, '\xCD'), 0x0B},
      {14, "                      Look at our website at internet", 0x0B},
  };
}

TEST_F(ExitScreensTest, ClosingSequenceWritesTheCreditsByteForByte) {
  EXPECT_EQ(RunToEnd(driver::ClosingSequence), 0);
  ASSERT_EQ(pc::bios_video_mode(), 0x03);
  ASSERT_EQ(pc::text_columns(), 80);
  // Sized 26 so rows 1..25 index it directly; index 0 is unused.
  std::vector<bool> written(26, false);
  for (const CreditRow& r : ExpectedCredits()) {
    SCOPED_TRACE(r.row);
    written[r.row] = true;
    const std::string row = TextRow(r.row);
    // The row must start with the expected text and hold only blanks after it.
    EXPECT_EQ(row.substr(0, r.text.size()), r.text);
    EXPECT_EQ(Trimmed(row.substr(r.text.size())), "");
    for (size_t column = 0; column < r.text.size(); ++column) {
      ASSERT_EQ(pc::text_attr(static_cast<int>(column), r.row - 1), r.attr) << column;
    }
    // Beyond the written text the row keeps the cleared screen's colours.
    EXPECT_EQ(pc::text_attr(79, r.row - 1), pc::con_normal_attr());
  }
  for (int row = 1; row <= 25; ++row) {
    if (!written[row]) {
      EXPECT_EQ(Trimmed(TextRow(row)), "") << row;
    }
  }
  // The box width of 46 is what makes the attribute loop above cover exactly the boxed cells.
  EXPECT_EQ(ExpectedCredits()[1].text.size(), 46u);
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 24);
}

TEST_F(ExitScreensTest, MusicFadeOutTakesVolumePlusOneStepsOf25Ms) {
  struct Case {
    uint16_t volume;
    uint16_t end_volume;
    int64_t fade_ms;
  };
  // Fade time is (volume + 1) × 25 ms; for example 62 gives 63 × 25 = 1575 ms. A volume of 0 stays
  // 0, while 62 and 1 both stop at 1.
  for (const Case c : {Case{0, 0, 25}, Case{62, 1, 1575}, Case{1, 1, 50}}) {
    SCOPED_TRACE(c.volume);
    pc::machine().reset({});
    driver::ResetDemo();
    player::MasterVolume = c.volume;
    const int64_t start = pc::now_ns();
    RunToEnd(driver::ClosingSequence);
    EXPECT_EQ(player::MasterVolume, c.end_volume);
    // The first mode set is traced as the fade ends.
    const auto modes = demo_test::TraceEvents("mode");
    ASSERT_FALSE(modes.empty());
    // The start is in nanoseconds and trace times are in seconds, so the start is divided by 1e9
    // before taking the difference in milliseconds.
    const double fade_ms = (modes.front().seconds - start / 1e9) * 1000;
    EXPECT_NEAR(fade_ms, static_cast<double>(c.fade_ms), 1.0);
  }
}

}  // namespace
