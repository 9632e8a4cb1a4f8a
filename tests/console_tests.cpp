// The console: the boot screen, colours, writes, wrapping and scrolling, GotoXY, and reading
// lines and numbers.
#include <string>
#include <string_view>

#include "machine_fixture.h"

namespace {

using ConsoleTest = MachineTest;

// Row `row` (1-based) of the text screen, trailing blanks removed.
std::string screen_row(int row) {
  std::string text;
  for (int column = 0; column < pc::text_columns(); ++column) {
    text.push_back(static_cast<char>(pc::text_char(column, row - 1)));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void type(std::string_view keys) {
  for (const char ch : keys) ASSERT_TRUE(pc::push_char(static_cast<uint8_t>(ch)));
}

TEST_F(ConsoleTest, BootScreenShowsThePromptAndTakesItsColoursFromTheCursor) {
  EXPECT_EQ(pc::text_columns(), 80);
  EXPECT_EQ(screen_row(1), "C:\\IRONVALV>IRONVALV");
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 2);
  EXPECT_EQ(pc::con_normal_attr(), 0x07);
  EXPECT_EQ(pc::con_text_attr(), 0x07);
  EXPECT_EQ(pc::text_attr(0, 0), 0x07);
}

TEST_F(ConsoleTest, ColoursFollowTheCrtRules) {
  struct Case {
    uint8_t background, foreground, attr;
  };
  const Case cases[] = {
      {0, 10, 0x0A}, {0, 15, 0x0F}, {1, 10, 0x1A},   {1, 138, 0x9A}, {0, 26, 0x8A},
      {9, 7, 0x17},  {7, 0, 0x70},  {0, 0x8F, 0x8F}, {2, 31, 0xAF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "background " << int(c.background) << ", foreground " << int(c.foreground));
    pc::con_text_background(c.background);
    pc::con_text_color(c.foreground);
    EXPECT_EQ(pc::con_text_attr(), c.attr) << int(c.background) << "/" << int(c.foreground);
  }
  // A new foreground keeps the background, and the other way round.
  pc::con_text_background(4);
  EXPECT_EQ(pc::con_text_attr(), 0xCF);
  pc::con_text_color(1);
  EXPECT_EQ(pc::con_text_attr(), 0x41);
}

TEST_F(ConsoleTest, WriteUsesTheCurrentAttributeAndControlCharacters) {
  pc::con_text_background(1);
  pc::con_text_color(14);
  pc::con_goto_xy(5, 3);
  pc::con_write("ab\bc\rX\ny");
  EXPECT_EQ(screen_row(3), "X   ac");
  EXPECT_EQ(pc::text_attr(4, 2), 0x1E);
  EXPECT_EQ(pc::text_attr(5, 2), 0x1E);
  // LF moves down without going back to column 1.
  EXPECT_EQ(screen_row(4), " y");
  EXPECT_EQ(pc::con_where_x(), 3);
  EXPECT_EQ(pc::con_where_y(), 4);
  // The BIOS cursor follows.
  EXPECT_EQ(pc::bios_cursor_row(), 3);
  EXPECT_EQ(pc::bios_cursor_column(), 2);
  // BEL writes nothing; BS stops at the left edge.
  pc::con_write("\r\b\a");
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(screen_row(4), " y");
}

TEST_F(ConsoleTest, WritingPastTheRightEdgeWrapsAndTheBottomLineScrolls) {
  pc::con_clr_scr();
  pc::con_writeln("top");
  pc::con_goto_xy(78, 24);
  pc::con_write("12345");
  EXPECT_EQ(screen_row(24).substr(77), "123");
  EXPECT_EQ(screen_row(25), "45");
  pc::con_text_background(2);
  pc::con_goto_xy(1, 25);
  pc::con_writeln("bottom");  // LF on the last row scrolls the screen up
  EXPECT_EQ(screen_row(1), "");
  EXPECT_EQ(screen_row(23).substr(77), "123");
  EXPECT_EQ(screen_row(24), "bottom");
  EXPECT_EQ(screen_row(25), "");
  EXPECT_EQ(pc::text_attr(40, 24), 0x27);  // the new line takes the current colours
  EXPECT_EQ(pc::con_where_y(), 25);
  // 80 characters on the last row fill it and scroll once.
  pc::con_write(std::string(80, '#'));
  EXPECT_EQ(screen_row(24), std::string(80, '#'));
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 25);
}

TEST_F(ConsoleTest, ClearScreenAndGotoXY) {
  pc::con_write("junk");
  pc::con_text_background(1);
  pc::con_clr_scr();
  EXPECT_EQ(screen_row(1), "");
  EXPECT_EQ(pc::text_attr(79, 24), 0x17);
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 1);
  pc::con_goto_xy(80, 25);
  EXPECT_EQ(pc::con_where_x(), 80);
  EXPECT_EQ(pc::con_where_y(), 25);
  pc::con_goto_xy(81, 1);  // outside the window: ignored
  pc::con_goto_xy(0, 3);
  EXPECT_EQ(pc::con_where_x(), 80);
  EXPECT_EQ(pc::con_where_y(), 25);
}

TEST_F(ConsoleTest, TextModeSwitchesWidthAndRestoresNormalColours) {
  pc::con_text_color(138);
  pc::con_text_background(3);
  pc::con_text_mode(pc::kCo40);
  EXPECT_EQ(pc::text_columns(), 40);
  EXPECT_EQ(pc::con_text_attr(), pc::con_normal_attr());
  pc::con_writeln("Runtime error 151 at 3929:0482");
  pc::con_write(std::string(41, '-'));
  EXPECT_EQ(screen_row(1), "Runtime error 151 at 3929:0482");
  EXPECT_EQ(screen_row(2), std::string(40, '-'));
  EXPECT_EQ(screen_row(3), "-");
  pc::con_text_mode(pc::kCo80);
  EXPECT_EQ(pc::text_columns(), 80);
  EXPECT_EQ(screen_row(1), "");
}

TEST_F(ConsoleTest, ReadLineEchoesAndEditsWithBackspace) {
  pc::con_write("> ");
  type("abX\bc");
  pc::push_named_key("Left");  // extended keys are dropped
  type("\r");
  EXPECT_EQ(pc::con_read_line(), "abc");
  EXPECT_EQ(screen_row(2), "> abc");
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 3);
  // The line is limited to max_length characters; further keys are not echoed.
  type("123456\r");
  EXPECT_EQ(pc::con_read_line(3), "123");
  EXPECT_EQ(screen_row(3), "123");
}

TEST_F(ConsoleTest, NumberReaderAcceptsTheForms) {
  struct Case {
    const char* typed;
    uint16_t value;
  };
  const Case cases[] = {
      {"$230\r", 560},     {"560\r", 560},          {"-1\r", 65535},      {"70000\r", 4464},
      {"\r  \r 42\r", 42}, {"\t7 rest\r", 7},       {"+$ff\r", 255},      {"$FfFf\r", 65535},
      {"-$10\r", 65520},   {"2147483647\r", 65535}, {"-2147483648\r", 0}, {"0\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    type(c.typed);
    EXPECT_EQ(pc::con_read_word(), c.value) << c.typed;
    EXPECT_EQ(pc::keys_waiting(), 0) << c.typed;
  }
}

TEST_F(ConsoleTest, NumberReaderDropsTheRestOfTheLine) {
  type("5 6\r7\r");
  EXPECT_EQ(pc::con_read_word(), 5);
  EXPECT_EQ(pc::con_read_word(), 7);
  EXPECT_EQ(screen_row(2), "5 6");
  EXPECT_EQ(screen_row(3), "7");
}

TEST_F(ConsoleTest, MalformedNumbersEndTheProgramWithError106) {
  const char* const cases[] = {"abc\r", "2147483648\r", "-2147483649\r", "$\r", "-\r",
                               "12x\r", "$80000000\r",  "$G\r",          "1-\r"};
  for (const char* typed : cases) {
    SCOPED_TRACE(testing::PrintToString(typed));
    pc::machine().reset({});
    type(typed);
    try {
      pc::con_read_word();
      ADD_FAILURE() << typed << " was accepted";
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.code, 106) << typed;
    }
    EXPECT_EQ(pc::exit_code(), 106);
    // Row 1 the prompt, row 2 the typed line, row 3 the report.
    EXPECT_EQ(screen_row(3).rfind("Runtime error 106 at ", 0), 0u) << screen_row(3);
  }
}

TEST_F(ConsoleTest, GraphicsModeWritesThroughTheBios) {
  pc::bios_set_mode(0x13);
  pc::con_goto_xy(1, 1);
  pc::con_text_color(15);
  pc::con_write("A\r\n");
  EXPECT_EQ(pc::con_where_y(), 2);
  EXPECT_EQ(pc::con_where_x(), 1);
  // Some pixel of the glyph is lit.
  bool lit = false;
  for (uint16_t offset = 0; offset < 8 * 320; ++offset)
    lit = lit || pc::plane_byte(offset & 3, offset >> 2) != 0;
  EXPECT_TRUE(lit);
}

}  // namespace
