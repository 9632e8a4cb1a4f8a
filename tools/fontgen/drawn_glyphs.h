// Glyphs drawn by rule, for the code page characters a console font lacks:
// the box-drawing set 0xB3..0xDA with single and double strokes, the four
// pointer triangles, and the dark shade as the light shade's inverse.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fontgen {

using Glyph = std::vector<uint8_t>;  // one byte per row, bit 7 the leftmost pixel

// Where the single strokes of a font's own box characters lie: the row of its
// horizontal line and the left column of its two-pixel vertical line. Double
// lines lie two rows apart (`row` - 2 and `row`) and in the columns either side
// of `column` + 1 (`column` - 1..`column` and `column` + 2..`column` + 3).
struct BoxStrokes {
  int row = 0;
  int column = 0;
};

// The strokes of a font's single horizontal (U+2500) and vertical (U+2502) line.
std::optional<BoxStrokes> find_box_strokes(const Glyph& horizontal, const Glyph& vertical);

bool is_box_drawing(uint8_t code);  // 0xB3..0xDA
Glyph draw_box(uint8_t code, int height, BoxStrokes strokes);

bool is_pointer(uint8_t code);  // 0x10, 0x11, 0x1E, 0x1F
Glyph draw_pointer(uint8_t code, int height);

// The dark shade (0xB2) as every pixel of the light shade (0xB0) turned over.
Glyph dark_shade_from_light(const Glyph& light);

}  // namespace fontgen
