// Palette band rotation: a whole pass, and its single steps.
#pragma once

namespace effects {

// One pass of 512 steps over LoadedPalette: 256 forward, then 256 backward.
void PaletteBandRotation();

// Turns entries 0..144 of LoadedPalette one place down (forward) or up (backward),
// writes the whole palette to the DAC and waits 1 ms.
void BandStepForward();
void BandStepBackward();

}  // namespace effects
