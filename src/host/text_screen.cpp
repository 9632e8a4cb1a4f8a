#include "host/text_screen.h"

#include <vector>

#include "platform/cp437.h"
#include "platform/vga.h"

namespace host {

namespace {

// Characters that show nothing but their background.
bool is_blank(uint8_t ch) {
  return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

}  // namespace

std::string final_text_screen() {
  const int columns = pc::text_columns();
  const int rows = pc::text_rows();
  if (columns <= 0 || rows <= 0) return {};
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    int length = columns;
    while (length > 0 && is_blank(pc::text_char(length - 1, row))) --length;
    std::string cp437;
    for (int column = 0; column < length; ++column) {
      const uint8_t ch = pc::text_char(column, row);
      cp437 += static_cast<char>(ch == 0x00 ? 0x20 : ch);
    }
    lines.push_back(pc::cp437_to_utf8(cp437));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace host
