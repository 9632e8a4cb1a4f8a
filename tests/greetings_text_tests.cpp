// The greetings text's generator: lines centred in 40 columns, CR LF, and no more lines
// than the scroller shows whole.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "artgen/greetings.h"

namespace {

// The leading '#' line must not count as a line, so count lines follow it.
std::string Lines(int count, const std::string& tail = "") {
  std::string source = "# a comment line is no line\n";
  for (int i = 1; i <= count; ++i) source += "line " + std::to_string(i) + "\n";
  return source + tail;
}

// Each generated line ends in CR LF, so counting the pairs counts the lines.
int CrLfCount(const std::vector<uint8_t>& text) {
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) count += text[i] == '\r' && text[i + 1] == '\n';
  return count;
}

// Trailing empty lines are dropped, but an empty line followed by a divider counts, which makes 74
// + 2 = 76 and is refused.
TEST(GreetingsText, AtMost75LinesTheScrollerShowsWhole) {
  const struct {
    const char* what;
    std::string source;
    int lines;  // -1: refused
  } cases[] = {
      {"75 lines", Lines(75), 75},
      {"75 lines and empty ones after them", Lines(75, "\n\n\n"), 75},
      {"76 lines", Lines(76), -1},
      {"74 lines and an empty one and a divider", Lines(74, "\n---\n"), -1},
      {"100 lines", Lines(100), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lines < 0) {
      try {
        artgen::make_greetings(c.source);
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("only 75 whole"), std::string::npos)
            << error.what();
      }
      continue;
    }
    EXPECT_EQ(CrLfCount(artgen::make_greetings(c.source)), c.lines);
  }
}

TEST(GreetingsText, LinesAreCentredAndDividersDrawn) {
  const std::vector<uint8_t> text = artgen::make_greetings("ab\n---\n\nabc\n");
  // Padding is (40 - length) / 2 rounded down: 19 for "ab" and 18 for "abc". "---" becomes 24
  // double-line characters after 8 spaces, and an empty line stays empty.
  const std::string expected = std::string(19, ' ') + "ab\r\n" + std::string(8, ' ') +
                               std::string(24, '\xCD') + "\r\n\r\n" + std::string(18, ' ') +
                               "abc\r\n";
  EXPECT_EQ(std::string(text.begin(), text.end()), expected);
}

}  // namespace
