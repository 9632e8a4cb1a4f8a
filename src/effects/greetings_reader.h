// The greetings text: up to 100 lines of "greeting.s", 50 characters kept of each.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace effects {

inline constexpr uint8_t kGreetingEntries = 100;
inline constexpr uint8_t kGreetingLength = 50;
inline constexpr uint8_t kDrawnCharacters = 40;
inline constexpr char kGreetingFile[] = "greeting.s";

// A string of at most 50 characters: a length byte and 50 character bytes.
struct GreetingEntry {
  uint8_t length;
  uint8_t characters[kGreetingLength];
};

struct GreetingTable {
  GreetingEntry GreetingLines[kGreetingEntries];  // entry n at index n - 1
  uint16_t linesRead;
};
extern GreetingTable greetingText;

// Clears the table and reads "greeting.s" into it, one line per entry from entry 1 on.
// Lines after the 100th are not read. The file is left open; its handle is returned.
pc::FileHandle ReadGreetings();

// The greetings table back to program start: empty.
void ResetGreetingsReader();

}  // namespace effects
