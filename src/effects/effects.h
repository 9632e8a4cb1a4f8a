// The scene effects the scene script runs, one source file each.
#pragma once

#include <cstdint>

namespace effects {

// Sine scroller.
void GetRomFont();
void BuildWaveTable();
void RunSineScroller();

// Bitmap-font title: runs until SongPosition is 14 or a key waits. Without music
// (musicOn 0) it sets SongPosition to 14 itself after 492 frames.
void RunTitle(uint8_t musicOn);

// Starfield.
void InitStarfield();
void StarfieldFrame();

// Palette snapshot and block plotting.
void SavePalette();
void RotateSavedPalette();
void FillBlock(uint16_t a, uint16_t b, uint8_t colour, uint16_t size);
void FillRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);

// Greetings scroller: returns after the frame in which it reads key 219.
void GreetingsScroller();

// Mosaic zoom of the title picture, and the curtain dissolve of the picture on screen;
// `betweenPhases` runs between the dissolve's two phases (the driver's Esc check).
void MosaicZoom();
void CurtainDissolve(void (*betweenPhases)());

// Palette band rotation: one pass of 512 steps over LoadedPalette.
void PaletteBandRotation();

// Ramp palettes and their cycling.
void SetGreyRamp();
void GreyRampPass();
void SetBlueRamp();
void BlueRampPass();

// Back to the program-start state (tests).
void ResetEffects();

}  // namespace effects
