// Palette band rotation, in steps.
#pragma once

namespace effects {

// Turns entries 0..144 of LoadedPalette one place down (forward) or up (backward),
// writes the whole palette to the DAC and waits 1 ms.
void BandStepForward();
void BandStepBackward();

}  // namespace effects
