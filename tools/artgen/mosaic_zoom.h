// The demo's mosaic zoom, replayed on a picture so the generator can see the
// screen it leaves behind: it samples row 1 at columns 2..40 twenty by twenty
// times and grows blocks from those colours, in a 64 KB window whose offsets
// wrap, so its last steps keep re-reading what the earlier steps drew there.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace artgen {

// The 64000 visible pixels after the zoom's nineteen steps over `pic`.
std::vector<uint8_t> mosaic_zoom_end(const Picture& pic);

// Throws std::runtime_error unless the zoom over `pic` ends on one deep night
// colour (dark but not black, blue above red and green) that fills the screen.
void require_zoom_ends_in_night(const Picture& pic);

}  // namespace artgen
