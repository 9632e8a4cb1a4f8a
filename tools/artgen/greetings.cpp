/*
 * make_greetings reads the source line by line and strips a trailing CR. It drops '#' comment
 * lines, expands "---" into the divider, and rejects non-ASCII or over-wide lines. It then trims
 * trailing empty lines, checks the line count, and emits each line centred with leading spaces and
 * ended by CR LF.
 */
#include "greetings.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

constexpr uint8_t kDivider = 0xCD;  // double horizontal line in code page 437
constexpr int kDividerWidth = 24;

}  // namespace

std::vector<uint8_t> make_greetings(const std::string& source) {
  std::istringstream in(source);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comment lines are dropped before counting, but empty lines are kept and count towards the
    // limit unless they trail.
    if (!line.empty() && line[0] == '#') continue;
    if (line == "---") line.assign(kDividerWidth, static_cast<char>(kDivider));
    for (unsigned char ch : line)
      if (ch >= 0x80 && ch != kDivider)
        throw std::runtime_error("greetings: only ASCII text please: " + line);
    if (static_cast<int>(line.size()) > kGreetingColumns)
      throw std::runtime_error("greetings: line longer than 40 columns: " + line);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (static_cast<int>(lines.size()) > kGreetingMaxLines)
    throw std::runtime_error("greetings: " + std::to_string(lines.size()) +
                             " lines, but the scroller shows only " +
                             std::to_string(kGreetingMaxLines) + " whole");
  std::vector<uint8_t> out;
  for (const std::string& text : lines) {
    // A 24-column divider gets (40 - 24) / 2 = 8 spaces; an odd remainder stays on the right, and
    // no trailing spaces are written.
    const size_t pad = (kGreetingColumns - text.size()) / 2;
    // An empty line would get 20 spaces, so it is left empty instead.
    out.insert(out.end(), text.empty() ? 0 : pad, ' ');
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

}  // namespace artgen
