// Bitmap-font title: frames composed in a back buffer and copied whole to the screen.
#include "effects/pcx_title.h"

#include <cmath>
#include <cstring>

#include "effects/pcx_decoder.h"
#include "platform/pc.h"
#include "player/player_state.h"
#include "vga/vga_ports.h"

namespace effects {

const GlyphCell GlyphCells[kLastGlyph - kFirstGlyph + 1] = {
    {10, 1}, {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {8, 1},
    {9, 1},                                                // "0" .. "9"
    {11, 1}, {12, 1}, {11, 1}, {11, 1}, {11, 1}, {13, 1},  // ":" ";" "<" "=" ">" "?"
    {11, 1},                                               // at sign
    {1, 2},  {2, 2},  {3, 2},  {4, 2},  {5, 2},  {6, 2},  {7, 2},  {8, 2},  {9, 2},
    {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}, {17, 2}, {18, 2},
    {19, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 2}, {26, 2},  // "A" .. "Z"
};

TitleState title;

namespace {

constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kGlyphWidth = 7;
constexpr uint32_t kGlyphRows = 8;
constexpr uint32_t kCellHeight = 9;
constexpr uint32_t kReadChunk = 4096;

void LoadFontPalette(pc::FileHandle file, uint32_t size) {
  uint8_t rgb[kPaletteBytes];
  pc::seek_or_fail(file, size >= kPaletteBytes ? size - kPaletteBytes : 0);
  pc::read_or_fail(file, rgb, kPaletteBytes);
  for (uint16_t k = 0; k < 256; ++k) {
    pc::outp(vga::kDacWriteIndex, static_cast<uint8_t>(k));
    for (int c = 0; c < 3; ++c) {
      pc::outp(vga::kDacData, static_cast<uint8_t>(rgb[3 * k + c] >> 2));
    }
  }
}

// The pixel data runs from the end of the header up to the palette marker.
void DecodeFontPixels(pc::FileHandle file, uint32_t size) {
  const uint32_t end = size > kHeaderBytes + kPaletteBytes + 1 ? size - kPaletteBytes - 1 : 0;
  if (end <= kHeaderBytes) return;
  pc::seek_or_fail(file, kHeaderBytes);
  PcxDecoder decoder;
  uint8_t chunk[kReadChunk];
  for (uint32_t at = kHeaderBytes; at < end;) {
    const uint32_t count = end - at < kReadChunk ? end - at : kReadChunk;
    pc::read_or_fail(file, chunk, count);
    DecodePcxBytes(decoder, chunk, count, title.FontImage);
    at += count;
  }
}

// The cell of a character, or nullptr for one the font does not have.
const GlyphCell* CellOf(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (ch < kFirstGlyph || ch > kLastGlyph) return nullptr;
  return &GlyphCells[ch - kFirstGlyph];
}

void CopyGlyph(const GlyphCell& cell, vga::ScreenBuffer target) {
  for (uint32_t j = 0; j < kGlyphRows; ++j) {
    const uint32_t from =
        (kCellHeight * (cell.row - 1u) + j) * kRowBytes + kGlyphWidth * (cell.column - 1u);
    const int32_t to =
        (title.WordY - 1 + static_cast<int32_t>(j)) * static_cast<int32_t>(kRowBytes) +
        (title.WordX - 1);
    if (to < 0 || to + kGlyphWidth > kFontImageSize) continue;  // never off the buffer
    std::memcpy(target + to, title.FontImage + from, kGlyphWidth);
    pc::charge_ns(kGlyphWidth * pc::costs::kMemBlockPerByte_ns);
  }
}

int16_t Anchor(double amplitude, double frequency, int16_t centre) {
  return static_cast<int16_t>(
      static_cast<int16_t>(std::trunc(amplitude * std::sin(frequency * title.TitlePhase))) +
      centre);
}

}  // namespace

void LoadFontImage() {
  title.FontImage = vga::AllocScreenBuffer();
  const pc::FileHandle file = pc::open_or_fail("FONT.PCX");
  const uint32_t size = pc::dos_file_size(file);
  LoadFontPalette(file, size);
  DecodeFontPixels(file, size);
  pc::dos_close(file);
}

void DrawWord(const char* text, vga::ScreenBuffer target) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != ' ') {
      if (const GlyphCell* cell = CellOf(*p)) CopyGlyph(*cell, target);
    }
    title.WordX = static_cast<int16_t>(title.WordX + 8);
  }
}

bool TitleFrame(uint8_t musicOn) {
  title.TitlePhase += 0.1;
  title.WordX = Anchor(70, 0.7, 120);
  title.WordY = Anchor(90, 0.5, 100);
  DrawWord("Iron Valve", title.BackBuffer);
  title.WordX = Anchor(70, 0.4, 120);
  title.WordY = Anchor(90, 0.7, 100);
  DrawWord("Rulez", title.BackBuffer);
  vga::CopyBufferToScreen(title.BackBuffer);
  vga::FillScreen(0, {title.BackBuffer});
  ++title.frameCounter;
  if (musicOn == 0 && title.frameCounter == kTitleFramesWithoutMusic) {
    player::SongPosition = kTitleEndPosition;
  }
  return player::SongPosition == kTitleEndPosition || pc::key_pressed();
}

void RunTitle(uint8_t musicOn) {
  LoadFontImage();
  title.BackBuffer = vga::AllocScreenBuffer();
  vga::FillScreen(0);
  vga::FillScreen(0, {title.BackBuffer});
  vga::CopyBufferToScreen(title.BackBuffer);
  title.frameCounter = 0;
  while (!TitleFrame(musicOn)) {
  }
  vga::FreeScreenBuffer(title.BackBuffer);
  vga::FreeScreenBuffer(title.FontImage);
  title.BackBuffer = nullptr;
  title.FontImage = nullptr;
}

void ResetPcxTitle() {
  title = {};
}

}  // namespace effects
