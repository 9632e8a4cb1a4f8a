// The program: module start-up, then the main routine.
#pragma once

namespace driver {

// Runs the whole program. Returns when its last statement is done; every other
// way out ends it through pc::halt / pc::run_error.
void ProgramMain();

}  // namespace driver
