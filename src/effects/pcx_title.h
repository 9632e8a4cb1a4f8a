// Bitmap-font title: two words from FONT.PCX drifting on Lissajous paths.
#pragma once

#include <cstdint>

#include "vga/vga_services.h"

namespace effects {

// A glyph cell of the font image, column and row counted from 1; cells are 7x9.
struct GlyphCell {
  uint8_t column;
  uint8_t row;
};
inline constexpr char kFirstGlyph = '0';
inline constexpr char kLastGlyph = 'Z';
extern const GlyphCell GlyphCells[kLastGlyph - kFirstGlyph + 1];

inline constexpr uint16_t kTitleFramesWithoutMusic = 492;
inline constexpr uint16_t kTitleEndPosition = 14;

struct TitleState {
  double TitlePhase = 0;  // t: 0 at program start, never reset by the scene
  int16_t WordX = 0;
  int16_t WordY = 0;
  vga::ScreenBuffer FontImage = nullptr;
  vga::ScreenBuffer BackBuffer = nullptr;
  uint16_t frameCounter = 0;
};
extern TitleState title;

// Takes FontImage from the heap, loads FONT.PCX's palette into the DAC and decodes its
// pixels into FontImage.
void LoadFontImage();
// Copies the glyphs of `text` into `target` from the anchor (WordX, WordY) on, moving
// WordX 8 pixels per character.
void DrawWord(const char* text, vga::ScreenBuffer target);
// One frame of the title loop; true when the scene is over.
bool TitleFrame(uint8_t musicOn);
// Runs until SongPosition is 14 or a key waits. Without music (musicOn 0) it sets
// SongPosition to 14 itself after 492 frames.
void RunTitle(uint8_t musicOn);

// The title state back to program start (TitlePhase 0, no buffers).
void ResetPcxTitle();

}  // namespace effects
