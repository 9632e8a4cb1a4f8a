// Palette snapshot and its one-step rotation; block and rectangle fills.
#pragma once

#include <cstdint>

namespace effects {

// What SavePalette read from the DAC, turned by RotateSavedPalette.
extern uint8_t SavedPalette[768];

// Reads all 256 DAC entries into SavedPalette.
void SavePalette();
// Turns SavedPalette one entry on and writes it to the DAC after a retrace.
void RotateSavedPalette();
// A block of (size + 1) x (size + 1) pixels from (a * size - 1, b * size - 1).
void FillBlock(uint16_t a, uint16_t b, uint8_t colour, uint16_t size);
// Every pixel of the rectangle (x1, y1) .. (x2, y2), corners included.
void FillRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);

// SavedPalette back to all zero, as at program start.
void ResetPaletteSnapshot();

}  // namespace effects
