// Palette snapshot and its one-step rotation; block and rectangle fills.
#pragma once

#include <cstdint>

namespace effects {

// What SavePalette read from the DAC, turned by RotateSavedPalette.
extern uint8_t SavedPalette[768];

}  // namespace effects
