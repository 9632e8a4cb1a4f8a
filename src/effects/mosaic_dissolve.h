// Mosaic zoom and curtain dissolve, in steps.
#pragma once

#include <cstdint>

namespace effects {

// One zoom step with blocks of size s: sample the 20x20 grid, then draw its blocks.
void MosaicStep(uint16_t s);

}  // namespace effects
