// A glyph of one font height redrawn for the other.
#pragma once

#include <cstdint>

#include "drawn_glyphs.h"

namespace fontgen {

// 8 rows to 16: every row twice, so blocks and lines keep their extent.
// 16 rows to 8: runs of equal rows shortened first (the longest, blank rows
// before inked ones, then the topmost), then blank rows dropped at the edges
// (bottom first), then the two most alike neighbours merged; so three bars
// stay three bars and no line is lost.
Glyph resample(const Glyph& glyph, int height);

}  // namespace fontgen
