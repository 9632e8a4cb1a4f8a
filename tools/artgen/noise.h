// Value noise and its fractal sums, for clouds, rock and terrain.
#pragma once

#include <cstdint>

namespace artgen {

// Smooth value noise in [0, 1]. With period > 0 it tiles every period units in x.
double value_noise(double x, double y, uint32_t seed, int period = 0);

// Sum of octaves of value noise, normalised to [0, 1].
double fbm(double x, double y, uint32_t seed, int octaves, double gain = 0.5, int period = 0);

// Ridged variant (sharp crests), for mountains.
double ridged(double x, double y, uint32_t seed, int octaves);

}  // namespace artgen
