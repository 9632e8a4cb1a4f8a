// The Crt-like console: colours, cursor and writes straight into colour text memory,
// BIOS teletype output in graphics modes, line input with echo and the number reader.
#include "platform/console.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "platform/bios_video.h"
#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/subsystems.h"
#include "platform/vga.h"

namespace pc {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kDefaultAttr = 0x07;  // light grey on black
constexpr uint8_t kBootMode = 3;
constexpr const char* kBootPrompt = "C:\\IRONVALV>";
constexpr int64_t kCellOverhead_ns = costs::kTextCell_ns > 2 * costs::kVramAccess_ns
                                         ? costs::kTextCell_ns - 2 * costs::kVramAccess_ns
                                         : 0;

struct ConsoleState {
  uint8_t text_attr = kDefaultAttr;
  uint8_t normal_attr = kDefaultAttr;
} g_console;

struct Cursor {
  int column;  // 0-based
  int row;
};

int screen_columns() {
  return text_columns();
}
int screen_rows() {
  return text_rows();
}
bool in_text_mode() {
  return text_columns() > 0;
}

uint16_t cell_offset(int column, int row) {
  return static_cast<uint16_t>((row * screen_columns() + column) * 2);
}

void put_cell(int column, int row, uint8_t ch, uint8_t attr) {
  const uint16_t offset = cell_offset(column, row);
  text_vram_write(offset, ch);
  text_vram_write(static_cast<uint16_t>(offset + 1), attr);
}

void fill_row(int row, uint8_t attr) {
  for (int column = 0; column < screen_columns(); ++column) put_cell(column, row, kBlank, attr);
}

// The window moves up one line; the new bottom line is blank in the current colours.
void scroll_up() {
  const int columns = screen_columns();
  const int rows = screen_rows();
  for (int row = 1; row < rows; ++row) {
    for (int byte = 0; byte < columns * 2; ++byte) {
      const uint16_t from = static_cast<uint16_t>(row * columns * 2 + byte);
      text_vram_write(static_cast<uint16_t>(from - columns * 2), text_vram_read(from));
    }
  }
  fill_row(rows - 1, g_console.text_attr);
}

Cursor read_cursor() {
  return {bios_cursor_column(), bios_cursor_row()};
}

void write_cursor(const Cursor& c) {
  bios_set_cursor(static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.column));
}

void line_feed(Cursor& c) {
  if (c.row + 1 < screen_rows()) {
    ++c.row;
  } else {
    scroll_up();
  }
}

void write_text_mode(std::string_view cp437) {
  Cursor c = read_cursor();
  for (const char byte : cp437) {
    const auto ch = static_cast<uint8_t>(byte);
    // A character costs kTextCell_ns: its two bytes of text memory are charged as
    // they are written, the rest here; a control character costs the whole cell.
    const bool control =
        ch == kCarriageReturn || ch == kLineFeed || ch == kBackspace || ch == kBell;
    charge_ns(control ? costs::kTextCell_ns : kCellOverhead_ns);
    switch (ch) {
      case kCarriageReturn:
        c.column = 0;
        break;
      case kLineFeed:
        line_feed(c);
        break;
      case kBackspace:
        if (c.column > 0) --c.column;
        break;
      case kBell:
        break;
      default:
        put_cell(c.column, c.row, ch, g_console.text_attr);
        if (++c.column >= screen_columns()) {
          c.column = 0;
          line_feed(c);
        }
        break;
    }
  }
  write_cursor(c);
}

bool is_blank(uint8_t ch) {
  return ch == ' ' || ch == kTab;
}

int hex_digit_value(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

void reset_console(const MachineConfig& config) {
  (void)config;
  g_console = {};
}

void boot_screen(const MachineConfig& config) {
  // The card comes up in 80x25 text; a mode set here would only cost time and leave a
  // trace line before the program has started.
  if (bios_video_mode() != kBootMode) bios_set_mode(kBootMode);
  g_console.text_attr = kDefaultAttr;
  std::string prompt = kBootPrompt;
  for (const char ch : config.command_line) {
    prompt.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  }
  con_write(prompt + "\r\n");
  // Crt takes its normal colours from the cell under the cursor.
  g_console.normal_attr =
      static_cast<uint8_t>(text_attr(bios_cursor_column(), bios_cursor_row()) & ~kBlinkBit);
  g_console.text_attr = g_console.normal_attr;
}

void con_text_mode(uint8_t mode) {
  bios_set_mode(mode);
  g_console.text_attr = g_console.normal_attr;
  con_clr_scr();
}

void con_text_color(uint8_t colour) {
  uint8_t foreground = colour & 0x0F;
  if ((colour & 0xF0) != 0) foreground |= kBlinkBit;
  g_console.text_attr = static_cast<uint8_t>((g_console.text_attr & 0x70) | foreground);
}

void con_text_background(uint8_t colour) {
  g_console.text_attr = static_cast<uint8_t>((g_console.text_attr & 0x8F) | ((colour & 0x07) << 4));
}

uint8_t con_text_attr() {
  return g_console.text_attr;
}
uint8_t con_normal_attr() {
  return g_console.normal_attr;
}

void con_clr_scr() {
  if (in_text_mode()) {
    for (int row = 0; row < screen_rows(); ++row) fill_row(row, g_console.text_attr);
  } else {
    // Graphics modes: clearing the window clears the screen to colour 0.
    vram_fill(0, 0, 0x10000);
  }
  bios_set_cursor(0, 0);
}

void con_goto_xy(uint8_t column, uint8_t row) {
  const int columns = in_text_mode() ? screen_columns() : 40;
  const int rows = in_text_mode() ? screen_rows() : 25;
  if (column < 1 || row < 1 || column > columns || row > rows) return;  // outside the window
  bios_set_cursor(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

uint8_t con_where_x() {
  return static_cast<uint8_t>(bios_cursor_column() + 1);
}
uint8_t con_where_y() {
  return static_cast<uint8_t>(bios_cursor_row() + 1);
}

void con_write(std::string_view cp437) {
  if (in_text_mode()) {
    write_text_mode(cp437);
    return;
  }
  for (const char byte : cp437) bios_teletype(static_cast<uint8_t>(byte), g_console.text_attr);
}

void con_writeln(std::string_view cp437) {
  con_write(cp437);
  con_write("\r\n");
}

std::string con_read_line(uint8_t max_length) {
  std::string line;
  for (;;) {
    const uint8_t ch = read_key();
    if (ch == 0) {
      (void)read_key();  // an extended key: its scan code is dropped too
      continue;
    }
    if (ch == kCarriageReturn) {
      con_write("\r\n");
      return line;
    }
    if (ch == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        con_write("\b \b");
      }
      continue;
    }
    if (ch < ' ') continue;  // other control keys do nothing
    if (line.size() < max_length) {
      line.push_back(static_cast<char>(ch));
      con_write(line.substr(line.size() - 1));
    }
  }
}

bool parse_number(std::string_view token, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  if (i < token.size() && token[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == token.size()) return false;
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    const int digit = hex_digit_value(static_cast<uint8_t>(token[i]));
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) return false;
    magnitude = magnitude * base + static_cast<uint32_t>(digit);
    if (magnitude > limit) return false;
  }
  const int64_t signed_value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  value = static_cast<int32_t>(signed_value);
  return true;
}

uint16_t con_read_word(std::source_location where) {
  // Blanks and line ends before the number are skipped, reading more lines as needed.
  std::string line;
  size_t start = 0;
  for (;;) {
    line = con_read_line();
    start = 0;
    while (start < line.size() && is_blank(static_cast<uint8_t>(line[start]))) ++start;
    if (start < line.size()) break;
  }
  size_t end = start;
  while (end < line.size() && !is_blank(static_cast<uint8_t>(line[end]))) ++end;
  int32_t value = 0;
  if (!parse_number(std::string_view(line).substr(start, end - start), value)) {
    run_error(106, where);
  }
  // The rest of the line is dropped.
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

}  // namespace pc
