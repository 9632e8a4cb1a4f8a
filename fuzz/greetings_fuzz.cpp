// Fuzzes reading "greeting.s" into the greetings table through the program's text
// file services: whatever the file holds, the table keeps its shape.
#include <cstdint>
#include <cstdlib>

#include "driver/demo_reset.h"
#include "effects/greetings_reader.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteFile(effects::kGreetingFile, data, size);
  driver::ResetDemo();
  pc::dos_close(effects::ReadGreetings());
  const effects::GreetingTable& table = effects::greetingText;
  if (table.linesRead > effects::kGreetingEntries) std::abort();
  for (const effects::GreetingEntry& entry : table.GreetingLines) {
    if (entry.length > effects::kGreetingLength) std::abort();
    for (uint8_t i = entry.length; i < effects::kGreetingLength; ++i) {
      if (entry.characters[i] != 0) std::abort();
    }
  }
  return 0;
}
