// Runs the program on the virtual PC until it ends.
#pragma once

#include <cstdint>

namespace host {

// Calls `program` inside the virtual PC's run time: a normal return ends it as
// Halt(0) does (exit chain included). Returns the exit code.
int run_program(void (*program)());

}  // namespace host
