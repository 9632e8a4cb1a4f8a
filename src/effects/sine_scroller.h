// Sine scroller: a line of BIOS-font text riding a moving wave over cycling greys.
#pragma once

#include <cstdint>

namespace effects {

// The BIOS 8x8 graphics font: 8 bytes per character, bit 7 the leftmost pixel.
extern const uint8_t* RomFont;

// 150 + round(25 * sin(6 * pi * i / 255)); three periods, indexed modulo 255.
extern uint8_t WaveTable[256];

// 19 spaces, the greeting, 8 spaces, the sign-off: 90 characters, numbered from 1.
inline constexpr char kScrollerText[] =
    "                   Howdy folks, PC Demos RULEZ DA Scene...        Bytefeast 1996 Rulez....";
inline constexpr uint8_t kScrollerTextLength = sizeof(kScrollerText) - 1;
inline constexpr uint8_t kWindowCells = 20;

struct ScrollerState {
  uint8_t phase = 0;     // wraps 255 -> 0; the wave repeats every 255
  uint16_t shade = 0;    // grey ramp offset, +2 per frame
  uint8_t position = 1;  // text character shown in cell 1
  uint16_t tick = 0;     // frames since the text last advanced
  char window[kWindowCells] = {};
  uint8_t windowLength = 0;
  // What the previous frame drew, for the erase.
  bool drawn = false;
  uint8_t drawnPhase = 0;
  uint8_t drawnLength = 0;
};
extern ScrollerState scroller;

// Points RomFont at the BIOS 8x8 font.
void GetRomFont();
// Fills WaveTable.
void BuildWaveTable();
// Runs the scroller until the text has run through or a key waits.
void RunSineScroller();

void DrawGlyph(uint8_t c, uint16_t x, uint16_t y, uint8_t colour);
void EraseCell(uint16_t x, uint16_t y);

// The scroller in steps, as RunSineScroller drives it.
void StartSineScroller();
// One frame; true when the text has run through.
bool SineScrollerFrame();

// RomFont, WaveTable and the scroller state back to program start.
void ResetSineScroller();

}  // namespace effects
