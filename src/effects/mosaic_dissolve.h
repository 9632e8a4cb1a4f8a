// Mosaic zoom of the title picture, and the curtain dissolve towards a middle band.
#pragma once

#include <cstdint>

namespace effects {

// The title picture, then 19 zoom steps with blocks of size 1..19.
void MosaicZoom();
// The curtain dissolve of the picture on screen; `betweenPhases` runs between its two
// phases (the driver's Esc check).
void CurtainDissolve(void (*betweenPhases)());

// One zoom step with blocks of size s: sample the 20x20 grid, then draw its blocks.
void MosaicStep(uint16_t s);

}  // namespace effects
