// The console as the Crt unit gives it: colours, window, cursor, writes, text modes,
// line input with echo and the number reader. Text is code page 437 bytes.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace pc {

inline constexpr uint8_t kCo40 = 1;
inline constexpr uint8_t kCo80 = 3;

// TextMode: BIOS mode set, full-screen window, colours back to the normal colours.
void con_text_mode(uint8_t mode);
// The 16 colours for text written afterwards; a foreground of 16..31 blinks (+128).
void con_text_color(uint8_t colour);
void con_text_background(uint8_t colour);
uint8_t con_text_attr();
// The attribute under the cursor at start-up, without blink.
uint8_t con_normal_attr();
void con_clr_scr();
void con_goto_xy(uint8_t column, uint8_t row);  // 1-based
uint8_t con_where_x();
uint8_t con_where_y();
// Write: control characters CR, LF, BS, BEL act; the window scrolls at the bottom.
void con_write(std::string_view cp437);
void con_writeln(std::string_view cp437 = {});
// ReadLn into a string: echo, Backspace edits, Enter ends (echoed as CR LF).
std::string con_read_line(uint8_t max_length = 127);
// Read(word) then the rest of the line dropped: blanks and line ends before the
// number are skipped; "+"/"-", decimal or "$" hex; 32-bit value, low 16 bits kept;
// anything else ends the program with run-time error 106.
uint16_t con_read_word(std::source_location where = std::source_location::current());
// The number in one word as Read takes it: optional "+" or "-", then decimal digits or
// "$" and hex digits. False unless the value fits a signed 32-bit integer.
bool parse_number(std::string_view word, int32_t& value);

}  // namespace pc
