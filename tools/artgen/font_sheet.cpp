// Drawing the title font's cells, in their palette entries, into its picture.
#include "font_sheet.h"

#include "font_glyphs.h"
#include "image.h"

namespace artgen {

namespace {

constexpr int kCellW = 7;
constexpr int kCellH = 9;
constexpr int kGlyphRows = 8;
// Palette: per glyph row a highlight, a base and a shade entry.
constexpr int kHighlight = 0;
constexpr int kBase = 1;
constexpr int kShade = 2;

int entry_for(int row, int tone) {
  return 1 + row * 3 + tone;
}

// Where a character sits: (column, row) of its cell, both from 1.
bool cell_of(char ch, int* column, int* row) {
  static const char kFirstRow[] = "1234567890:;?";
  for (int i = 0; kFirstRow[i] != 0; ++i)
    if (kFirstRow[i] == ch) {
      *column = i + 1;
      *row = 1;
      return true;
    }
  if (ch >= 'A' && ch <= 'Z') {
    *column = ch - 'A' + 1;
    *row = 2;
    return true;
  }
  return false;
}

}  // namespace

FontImage make_font_image() {
  FontImage font;
  font.pixels.assign(static_cast<size_t>(font.width) * font.height, 0);
  // Sunset colours from a pale gold top to a violet foot.
  static const uint32_t kRowColours[kGlyphRows] = {0xFFF8C0, 0xFFE060, 0xFFB030, 0xF87828,
                                                   0xE84848, 0xC83078, 0x9830A8, 0x6830B8};
  for (int row = 0; row < kGlyphRows; ++row) {
    const Rgb base = hex(kRowColours[row]);
    const Rgb tones[3] = {mix(base, Rgb{1, 1, 1}, 0.55), base, base * 0.55};
    for (int tone = 0; tone < 3; ++tone) {
      const Colour6 c = to_colour6(tones[tone]);
      const size_t at = static_cast<size_t>(entry_for(row, tone)) * 3;
      // 8-bit values whose top six bits are the DAC value.
      font.palette[at] = static_cast<uint8_t>((c.r << 2) | (c.r >> 4));
      font.palette[at + 1] = static_cast<uint8_t>((c.g << 2) | (c.g >> 4));
      font.palette[at + 2] = static_cast<uint8_t>((c.b << 2) | (c.b >> 4));
    }
  }
  for (int g = 0; g < kGlyphShapeCount; ++g) {
    const GlyphShape& shape = kGlyphShapes[g];
    int column = 0;
    int row = 0;
    if (!cell_of(shape.ch, &column, &row)) continue;
    auto set = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < kCellW && y < kGlyphRows && shape.rows[y][x] == '#';
    };
    const int x0 = (column - 1) * kCellW;
    const int y0 = (row - 1) * kCellH;
    for (int y = 0; y < kGlyphRows; ++y)
      for (int x = 0; x < kCellW; ++x) {
        if (!set(x, y)) continue;
        // Lit from the upper left: exposed top or left edges shine, exposed
        // bottom or right edges fall into shade.
        int tone = kBase;
        if (!set(x, y - 1) || !set(x - 1, y))
          tone = kHighlight;
        else if (!set(x, y + 1) || !set(x + 1, y))
          tone = kShade;
        font.pixels[static_cast<size_t>(y0 + y) * font.width + x0 + x] =
            static_cast<uint8_t>(entry_for(y, tone));
      }
  }
  return font;
}

}  // namespace artgen
