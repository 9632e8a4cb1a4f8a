// "Merinda3": a ray-traced still life (a mirror ball and three smaller balls on a
// chequered floor under a low sun) in 64 brightness levels on entries
// 0..63, ordered dark to light. Its own palette is a sepia ramp; the grey-ramp
// scene recolours it level by level, which turns into flowing contour bands.
#include <cmath>
#include <vector>

#include "assets.h"
#include "dither.h"
#include "dmath.h"
#include "pictures.h"
#include "vec3.h"

namespace artgen {

namespace {

constexpr int kLevels = 64;

struct Sphere {
  V3 centre;
  double radius;
  double mirror;  // share of reflected light
  double albedo;
};

const Sphere kSpheres[] = {
    {{0.0, 1.25, 0.6}, 1.25, 0.85, 0.25},
    {{-2.5, 0.7, -0.6}, 0.7, 0.1, 0.85},
    {{2.3, 0.55, -1.2}, 0.55, 0.25, 0.7},
    {{1.4, 0.3, -2.6}, 0.3, 0.1, 0.9},
};
const V3 kSun = normalize({-0.6, 0.55, -0.45});

double hit_sphere(V3 o, V3 d, const Sphere& s) {
  const V3 oc = o - s.centre;
  const double b = dot(oc, d);
  const double c = dot(oc, oc) - s.radius * s.radius;
  const double disc = b * b - c;
  if (disc < 0) return -1;
  const double t = -b - std::sqrt(disc);
  return t > 1e-4 ? t : -1;
}

bool in_shadow(V3 p) {
  for (const Sphere& s : kSpheres)
    if (hit_sphere(p, kSun, s) > 0) return true;
  return false;
}

double sky(V3 d) {
  const double h = clamp01(d.y);
  const double sun =
      ipow(std::fmax(0.0, dot(d, kSun)), 200) * 3.0 + ipow(std::fmax(0.0, dot(d, kSun)), 8) * 0.35;
  return 0.92 - 0.72 * std::sqrt(h) + sun;
}

double trace(V3 o, V3 d, int depth) {
  double best = 1e30;
  const Sphere* hit = nullptr;
  for (const Sphere& s : kSpheres) {
    const double t = hit_sphere(o, d, s);
    if (t > 0 && t < best) {
      best = t;
      hit = &s;
    }
  }
  const double floor_t = d.y < -1e-6 ? -o.y / d.y : -1;
  if (hit == nullptr && floor_t <= 0) return sky(d);
  if (hit == nullptr || (floor_t > 0 && floor_t < best)) {
    const V3 p = o + d * floor_t;
    const int cx = static_cast<int>(std::floor(p.x * 0.8));
    const int cz = static_cast<int>(std::floor(p.z * 0.8));
    const double tile = ((cx + cz) & 1) ? 0.75 : 0.28;
    const double lit = in_shadow(p) ? 0.25 : 0.25 + 0.75 * kSun.y;
    const double fog = clamp01((floor_t - 6.0) / 30.0);
    double c = tile * lit;
    if (depth > 0) c = c * 0.85 + 0.15 * trace(p, reflect(d, {0, 1, 0}), depth - 1);
    return mixd(c, 0.8, fog);
  }
  const V3 p = o + d * best;
  const V3 n = normalize(p - hit->centre);
  const double diffuse = in_shadow(p) ? 0.0 : std::fmax(0.0, dot(n, kSun));
  const double highlight = in_shadow(p) ? 0.0 : ipow(std::fmax(0.0, dot(reflect(d, n), kSun)), 40);
  double c = hit->albedo * (0.15 + 0.85 * diffuse);
  if (depth > 0 && hit->mirror > 0)
    c = c * (1.0 - hit->mirror) + hit->mirror * trace(p, reflect(d, n), depth - 1);
  return c + highlight * 0.9;
}

}  // namespace

Picture make_merinda3(const Assets&) {
  const V3 eye{0.6, 2.1, -7.5};
  const V3 target{0.0, 0.9, 0.0};
  const V3 forward = normalize(target - eye);
  const V3 right = normalize(cross({0, 1, 0}, forward));
  const V3 up = cross(forward, right);
  const double half_h = 0.42;
  const double half_w = half_h * 4.0 / 3.0;
  std::vector<double> light(kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      double sum = 0;
      for (int j = 0; j < kSuper; ++j)
        for (int i = 0; i < kSuper; ++i) {
          const double u = ((x + (i + 0.5) / kSuper) / kScreenWidth * 2.0 - 1.0) * half_w;
          const double v = (1.0 - (y + (j + 0.5) / kSuper) / kScreenHeight * 2.0) * half_h;
          const V3 d = normalize(forward + right * u + up * v);
          sum += trace(eye, d, 3);
        }
      light[static_cast<size_t>(y) * kScreenWidth + x] = sum / (kSuper * kSuper);
    }
  // Stretch the light over all 64 levels, with a gentle curve for the mid tones.
  double lo = 1e9;
  double hi = 0;
  for (double v : light) {
    lo = std::fmin(lo, v);
    hi = std::fmax(hi, v);
  }
  hi = std::fmin(hi, 1.2);
  Picture pic;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const double b = clamp01((light[static_cast<size_t>(y) * kScreenWidth + x] - lo) / (hi - lo));
      pic.at(x, y) = static_cast<uint8_t>(ramp_index(std::sqrt(b) * 0.6 + b * 0.4, kLevels, x, y));
    }
  // Sepia ramp, dark to light; entry 0 black. The rest repeat it.
  for (int i = 0; i < 256; ++i) {
    const double t = (i % kLevels) / double(kLevels - 1);
    const Rgb sepia = gradient(
        {{0.0, hex(0x000000)}, {0.35, hex(0x4A2A12)}, {0.7, hex(0xB8864A)}, {1.0, hex(0xFFF2D2)}},
        t);
    pic.set_entry(i, to_colour6(sepia));
  }
  return pic;
}

}  // namespace artgen
