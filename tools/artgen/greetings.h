// greeting.s: the greetings text, each line centred in 40 columns, code page
// 437, CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

constexpr int kGreetingColumns = 40;
// The scroller keeps 100 lines, but shows only the first 75 whole: it draws lines
// 1..75 at rows 200..792 of its 800-row picture and lines 76..100 at rows 0..192,
// which come into view through the display's 64 KB wrap (at 819.2 rows, so 64 pixels
// to the side) before the view jumps back to the top.
constexpr int kGreetingMaxLines = 75;

// Source: one line per screen line; lines starting with '#' are comments and
// "---" is a divider. Throws when a line is too long or there are too many (trailing
// empty lines do not count).
std::vector<uint8_t> make_greetings(const std::string& source);

}  // namespace artgen
