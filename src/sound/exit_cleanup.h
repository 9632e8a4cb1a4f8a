// Leaves the Sound Blaster in a clean state on every way out of the program.
#pragma once

#include <cstdint>

namespace sound {

// Joins the chain of exit-time routines (at program start).
void InstallExitCleanup();

}  // namespace sound
