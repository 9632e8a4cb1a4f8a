// The BIOS keyboard buffer: 15 (ASCII, scan code) pairs. The host pushes keys at
// virtual times; the program polls and reads them as the Crt unit does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/device.h"

namespace pc {

inline constexpr int kKeyBufferSize = 15;

// Scan codes of the named keys.
namespace scan {
inline constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39,
                         kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86, kHome = 0x47,
                         kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F,
                         kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
}

// ---- host side ----
// Puts one key into the buffer; false (and dropped) when the buffer is full.
bool push_key(uint8_t ascii, uint8_t scan_code);
// A CP437 character typed as itself (with the scan code of its key where it has one).
bool push_char(uint8_t ch);
// A named key ("Enter", "Esc", "Space", "Backspace", "Tab", "Up", "Down", "Left",
// "Right", "F1".."F12", "Home", "End", "PgUp", "PgDn", "Ins", "Del"); false if unknown.
bool push_named_key(std::string_view name);
// Alt held, keypad digits typed, Alt released: the BIOS composes code (value mod 256);
// a code of 0 gives nothing.
void alt_keypad_digit(uint8_t digit);
void alt_released();
// The whole Alt+keypad sequence for code 1..255.
void push_alt_code(uint8_t code);
int keys_waiting();
// Since when the program has been waiting in ReadKey on an empty buffer (nothing but a
// key can end that wait), or nothing.
std::optional<time_ns> read_key_waiting_since();

// ---- program side ----
// KeyPressed: true when a key waits. An idle poll: repeated polls skip virtual time.
bool key_pressed();
// ReadKey: waits for a key; an extended key gives 0, then its scan code on the next call.
uint8_t read_key();

}  // namespace pc
