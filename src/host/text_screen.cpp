// The final text screen as plain text or with ANSI colours.
#include "host/text_screen.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/terminal_colour.h"
#include "platform/cp437.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace host {

namespace {

constexpr uint8_t kBlinkBit = 0x80;

// Characters that show nothing but their background.
bool is_blank(uint8_t ch) {
  return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

std::string cell_text(uint8_t ch) {
  return pc::cp437_to_utf8(std::string(1, static_cast<char>(ch == 0x00 ? 0x20 : ch)));
}

std::string join_rows(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::array<int, 3> colour_rgb(uint8_t colour) {
  const std::array<uint8_t, 3> dac = pc::text_colour_rgb(colour);
  return {dac[0] * 255 / 63, dac[1] * 255 / 63, dac[2] * 255 / 63};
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
    std::string line;
    for (int column = 0; column < length; ++column) line += cell_text(pc::text_char(column, row));
    lines.push_back(line);
  }
  return join_rows(std::move(lines));
}

std::string final_text_screen_ansi() {
  const int columns = pc::text_columns();
  const int rows = pc::text_rows();
  if (columns <= 0 || rows <= 0) return {};
  const auto background_black = [](uint8_t attr) {
    return colour_rgb(static_cast<uint8_t>((attr >> 4) & 0x07)) == std::array<int, 3>{0, 0, 0};
  };
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    int length = columns;
    while (length > 0 && is_blank(pc::text_char(length - 1, row)) &&
           background_black(pc::text_attr(length - 1, row))) {
      --length;
    }
    std::string line;
    int last_attr = -1;
    for (int column = 0; column < length; ++column) {
      const uint8_t attr = pc::text_attr(column, row);
      if (attr != last_attr) {
        const auto fg = colour_rgb(attr & 0x0F);
        const auto bg = colour_rgb((attr >> 4) & 0x07);
        char escape[80];
        std::snprintf(escape, sizeof escape, "\x1b[0;%s38;2;%d;%d;%d;48;2;%d;%d;%dm",
                      (attr & kBlinkBit) != 0 ? "5;" : "", fg[0], fg[1], fg[2], bg[0], bg[1],
                      bg[2]);
        line += escape;
        last_attr = attr;
      }
      line += cell_text(pc::text_char(column, row));
    }
    if (length > 0) line += "\x1b[0m";
    lines.push_back(line);
  }
  return join_rows(std::move(lines));
}

int print_program_end(bool with_screen, bool with_end_line) {
  const std::string screen = !with_screen         ? std::string()
                             : colour_on_stdout() ? final_text_screen_ansi()
                                                  : final_text_screen();
  int error = 0;
  errno = 0;
  if (std::fwrite(screen.data(), 1, screen.size(), stdout) != screen.size() ||
      std::fflush(stdout) != 0) {
    error = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
  }
  if (const std::string& line = pc::end_message(); with_end_line && !line.empty()) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return error;
}

}  // namespace host
