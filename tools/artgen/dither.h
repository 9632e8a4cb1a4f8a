// Ordered dithering, for pictures drawn straight into palette ramps.
#pragma once

namespace artgen {

// Threshold in [0, 1) of the 8x8 Bayer matrix at a pixel.
double bayer8(int x, int y);

// Index into a ramp of n levels for value t in [0, 1], dithered at (x, y).
int ramp_index(double t, int levels, int x, int y);

}  // namespace artgen
