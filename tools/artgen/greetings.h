// greeting.s: the greetings text, each line centred in 40 columns, code page
// 437, CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

constexpr int kGreetingColumns = 40;
constexpr int kGreetingMaxLines = 100;

// Source: one line per screen line; lines starting with '#' are comments and
// "---" is a divider. Throws when a line is too long or there are too many.
std::vector<uint8_t> make_greetings(const std::string& source);

}  // namespace artgen
