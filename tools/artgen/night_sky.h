// Shared pieces of the night-sky pictures: clouds, a cratered moon, stars.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace artgen {

// Cloud density in [0, 1] at screen coordinates (domain-warped fractal noise).
double cloud_density(double u, double v, uint32_t seed);

struct Moon {
  double cx, cy, radius;  // screen pixels; radius as seen on the monitor
  Rgb light{1.0, 0.96, 0.9};
  Rgb dark{0.45, 0.42, 0.5};
  uint32_t seed = 5;
};

// Colour of the moon's disc and its glow over a background colour.
Rgb moon_over(const Moon& moon, double u, double v, Rgb background);

// A star's brightness at a screen pixel (0 for most pixels).
double star_at(int x, int y, uint32_t seed, double density);

}  // namespace artgen
