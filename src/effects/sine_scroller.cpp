// Sine scroller: text in the BIOS font on a sine wave, one frame per retrace.
#include "effects/sine_scroller.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/pc.h"
#include "vga/vga_services.h"

namespace effects {

const uint8_t* RomFont = nullptr;
uint8_t WaveTable[256] = {};
ScrollerState scroller;

namespace {

constexpr uint16_t kFirstCellX = 60;  // cell i sits at x = 60 + 8 * i
constexpr uint8_t kLastPosition = kScrollerTextLength - 1;
constexpr uint16_t kFramesPerCharacter = 10;

uint16_t CellX(uint8_t cell) {
  return static_cast<uint16_t>(kFirstCellX + 8 * cell);
}
uint16_t CellY(uint8_t cell, uint8_t phase) {
  return WaveTable[(2 * cell + phase) % 255];
}

// The up-to-20 text characters starting at character number `position`.
void FillWindow(uint8_t position) {
  scroller.windowLength = 0;
  for (uint16_t n = position; n <= kScrollerTextLength && scroller.windowLength < kWindowCells;
       ++n) {
    scroller.window[scroller.windowLength++] = kScrollerText[n - 1];
  }
}

void CycleGreys() {
  for (uint16_t k = 1; k <= 256; ++k) {
    const auto v = static_cast<uint8_t>(k + scroller.shade);
    vga::SetDacEntry(static_cast<uint8_t>(k), v, v, v);
  }
}

}  // namespace

void GetRomFont() {
  RomFont = pc::bios_font_8x8();
}

void BuildWaveTable() {
  for (int i = 0; i < 256; ++i) {
    const long double angle =
        static_cast<long double>(6 * i) * std::numbers::pi_v<long double> / 255;
    WaveTable[i] = static_cast<uint8_t>(150 + std::nearbyint(25 * std::sin(angle)));
  }
}

void DrawGlyph(uint8_t c, uint16_t x, uint16_t y, uint8_t colour) {
  for (uint16_t r = 0; r < 8; ++r) {
    const uint8_t bits = RomFont[c * 8 + r];
    for (uint16_t k = 0; k < 8; ++k) {
      if (bits & (0x80 >> k)) {
        pc::vram_write(static_cast<uint16_t>((y + r) * 320 + x + k), colour);
      }
    }
  }
}

void EraseCell(uint16_t x, uint16_t y) {
  for (uint16_t r = 0; r < 8; ++r) {
    for (uint16_t k = 0; k < 8; ++k) {
      pc::vram_write(static_cast<uint16_t>((y + r) * 320 + x + k), 0);
    }
  }
}

void StartSineScroller() {
  scroller = {};
  FillWindow(scroller.position);
}

bool SineScrollerFrame() {
  if (++scroller.tick == kFramesPerCharacter) {
    ++scroller.position;
    FillWindow(scroller.position);
    scroller.tick = 0;
  }
  scroller.shade += 2;
  CycleGreys();
  vga::WaitRetrace();
  if (scroller.drawn) {
    for (uint8_t i = 1; i <= scroller.drawnLength; ++i) {
      EraseCell(CellX(i), CellY(i, scroller.drawnPhase));
    }
  }
  for (uint8_t i = 1; i <= scroller.windowLength; ++i) {
    DrawGlyph(static_cast<uint8_t>(scroller.window[i - 1]), CellX(i), CellY(i, scroller.phase), i);
  }
  scroller.drawn = true;
  scroller.drawnPhase = scroller.phase;
  scroller.drawnLength = scroller.windowLength;
  ++scroller.phase;
  return scroller.position == kLastPosition;
}

void RunSineScroller() {
  StartSineScroller();
  while (!SineScrollerFrame() && !pc::key_pressed()) {
  }
}

void ResetSineScroller() {
  RomFont = nullptr;
  std::memset(WaveTable, 0, sizeof WaveTable);
  scroller = {};
}

}  // namespace effects
