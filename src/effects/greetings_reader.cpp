// Reading the greetings text into its table.
#include "effects/greetings_reader.h"

#include <cstring>
#include <string>

namespace effects {

GreetingTable greetingText = {};

pc::FileHandle ReadGreetings() {
  std::memset(greetingText.GreetingLines, 0, sizeof greetingText.GreetingLines);
  for (GreetingEntry& entry : greetingText.GreetingLines) entry.length = 0;
  const pc::FileHandle file = pc::text_open_or_fail(kGreetingFile);
  greetingText.linesRead = 0;
  while (!pc::text_eof(file) && greetingText.linesRead < kGreetingEntries) {
    GreetingEntry& entry = greetingText.GreetingLines[greetingText.linesRead++];
    const std::string line = pc::text_read_line(file, kGreetingLength);
    entry.length =
        static_cast<uint8_t>(line.size() < kGreetingLength ? line.size() : kGreetingLength);
    std::memcpy(entry.characters, line.data(), entry.length);
  }
  return file;
}

void ResetGreetingsReader() {
  greetingText = {};
}

}  // namespace effects
