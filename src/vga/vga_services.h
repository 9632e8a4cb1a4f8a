// VGA services: mode switches, retrace waits, pixels, the DAC, fades and off-screen
// buffers. The only code that touches the display.
#pragma once

#include <cstdint>

namespace vga {

using Palette = uint8_t[768];   // 256 entries of (red, green, blue), 6-bit each
using ScreenBuffer = uint8_t*;  // 64000 bytes from the heap, laid out like the screen

// What a pixel operation works on: display memory, or an off-screen buffer.
struct Target {
  ScreenBuffer buffer = nullptr;  // nullptr: display memory at A000h
};
inline constexpr Target kScreen{};

void SetGraphicsMode();
void SetTextMode();
void WaitRetrace();

void PutPixel(uint16_t x, uint16_t y, uint8_t colour, Target target = kScreen);
uint8_t GetPixel(uint16_t x, uint16_t y, Target target = kScreen);
uint8_t GetPixelSum(uint16_t x, uint16_t y, Target target = kScreen);

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void SetPaletteBlock(const uint8_t* palette);
void FadeToBlack();
void FadeToBlackFast();

ScreenBuffer AllocScreenBuffer();
void FillScreen(uint8_t value, Target target = kScreen);
void CopyBufferToScreen(ScreenBuffer buffer);
void FreeScreenBuffer(ScreenBuffer buffer);

// Module initialisation at program start.
void InitVga();
// The layer back to its program-start state: LoadedPalette all zero.
void ResetVga();

}  // namespace vga
