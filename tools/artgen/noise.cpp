// Value noise, fractal sums and ridged noise.
#include "noise.h"

#include <cmath>

#include "rng.h"

namespace artgen {

namespace {
double fade(double t) {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}
int wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}
}  // namespace

double value_noise(double x, double y, uint32_t seed, int period) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  const double tx = fade(x - fx);
  const double ty = fade(y - fy);
  const int xa = wrap(x0, period);
  const int xb = wrap(x0 + 1, period);
  const double a = hash_unit(xa, y0, seed);
  const double b = hash_unit(xb, y0, seed);
  const double c = hash_unit(xa, y0 + 1, seed);
  const double d = hash_unit(xb, y0 + 1, seed);
  const double top = a + (b - a) * tx;
  const double bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double fbm(double x, double y, uint32_t seed, int octaves, double gain, int period) {
  double sum = 0.0;
  double amplitude = 1.0;
  double total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * value_noise(x, y, seed + static_cast<uint32_t>(o) * 7919u, period);
    total += amplitude;
    amplitude *= gain;
    x *= 2.0;
    y *= 2.0;
    period *= 2;
  }
  return sum / total;
}

double ridged(double x, double y, uint32_t seed, int octaves) {
  double sum = 0.0;
  double amplitude = 1.0;
  double total = 0.0;
  double weight = 1.0;
  for (int o = 0; o < octaves; ++o) {
    double n = value_noise(x, y, seed + static_cast<uint32_t>(o) * 104729u);
    n = 1.0 - std::fabs(n * 2.0 - 1.0);
    n *= n;
    sum += n * amplitude * weight;
    total += amplitude;
    weight = n;
    amplitude *= 0.5;
    x *= 2.0;
    y *= 2.0;
  }
  return sum / total;
}

}  // namespace artgen
