// The glyph shapes of the title font: 7 columns by 8 rows each, '#' set.
#pragma once

namespace artgen {

struct GlyphShape {
  char ch;
  const char* rows[8];
};

extern const GlyphShape kGlyphShapes[];
extern const int kGlyphShapeCount;

}  // namespace artgen
