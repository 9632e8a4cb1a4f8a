// Cloud density, the moon and the stars of the night skies.
#include "night_sky.h"

#include <cmath>

#include "dmath.h"
#include "noise.h"
#include "rng.h"

namespace artgen {

double cloud_density(double u, double v, uint32_t seed) {
  const double wx = fbm(u * 0.012, v * 0.02, seed + 10, 3) - 0.5;
  const double wy = fbm(u * 0.012 + 7.3, v * 0.02 + 1.7, seed + 20, 3) - 0.5;
  return fbm(u * 0.009 + wx * 1.6, v * 0.016 + wy * 1.6, seed, 6, 0.55);
}

Rgb moon_over(const Moon& m, double u, double v, Rgb background) {
  const double dx = (u - m.cx) / m.radius;
  const double dy = (v - m.cy) * kPixelAspect / m.radius;
  const double r2 = dx * dx + dy * dy;
  const double r = std::sqrt(r2);
  // Halo outside the disc.
  Rgb out = background + m.light * (0.55 * dexp(-(r - 1.0) * 3.2) * (r > 1.0 ? 1.0 : 0.0));
  if (r >= 1.02) return out;
  // Maria and craters from noise, darker towards the limb.
  const double nz = std::sqrt(std::fmax(0.0, 1.0 - r2));
  const double maria = smoothstep(0.45, 0.7, fbm(dx * 1.6 + 3.0, dy * 1.6 + 5.0, m.seed, 5));
  double crater = 0.0;
  for (int k = 0; k < 18; ++k) {
    const double cx = hash_unit(k, 1, m.seed) * 1.6 - 0.8;
    const double cy = hash_unit(k, 2, m.seed) * 1.6 - 0.8;
    const double cr = 0.04 + 0.12 * hash_unit(k, 3, m.seed) * hash_unit(k, 4, m.seed);
    const double d = std::sqrt((dx - cx) * (dx - cx) + (dy - cy) * (dy - cy)) / cr;
    if (d < 1.0) crater += (d < 0.8 ? -0.25 : 0.35) * (1.0 - d * 0.5);
  }
  const double grain = fbm(dx * 9.0, dy * 9.0, m.seed + 3, 3) - 0.5;
  const double lit = clamp01(0.55 + 0.45 * nz + crater * 0.5 + grain * 0.3 - 0.35 * maria);
  const Rgb disc = mix(m.dark, m.light, lit);
  return mix(out, disc, clamp01((1.02 - r) * 60.0));
}

double star_at(int x, int y, uint32_t seed, double density) {
  const double h = hash_unit(x, y, seed);
  if (h > density) return 0.0;
  return 0.35 + 0.65 * hash_unit(x, y, seed + 1);
}

}  // namespace artgen
