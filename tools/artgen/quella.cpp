// "Quella7" and "Quella72": one planetary system seen twice. In the first the
// sun stands behind the viewer to the upper left and lights the ringed giant
// and its moon; in the second the sun has moved behind the planet, which turns
// into a dark disc with a blazing rim, its rings glowing in the backlight.
#include <cmath>

#include "assets.h"
#include "dmath.h"
#include "night_sky.h"
#include "noise.h"
#include "pictures.h"
#include "quantize.h"
#include "vec3.h"

namespace artgen {

namespace {

struct Lighting {
  V3 sun;        // direction towards the sun
  bool eclipse;  // the sun is behind the planet
  Rgb nebula_a, nebula_b;
};

constexpr double kPx = 118.0, kPy = 112.0, kPr = 78.0;  // planet, display pixels
constexpr double kRingTilt = 0.26;
constexpr double kRingAngle = -0.32;

Rgb planet_surface(double lat, double lon) {
  static const std::vector<GradientStop> bands = {
      {0.0, hex(0xF4E0B0)},  {0.15, hex(0xC8864A)}, {0.3, hex(0xF0D0A0)},  {0.42, hex(0x9A5A30)},
      {0.55, hex(0xE8C890)}, {0.7, hex(0xB87040)},  {0.85, hex(0xF8E8C8)}, {1.0, hex(0xA06840)}};
  const double turb = fbm(lon * 3.0, lat * 12.0, 61, 5) - 0.5;
  return gradient(bands, fract(lat * 1.4 + 0.5 + turb * 0.18));
}

// Ring density and colour at ring radius r (in planet radii).
double ring_density(double r) {
  if (r < 1.35 || r > 2.25) return 0.0;
  const double gap = (r > 1.86 && r < 1.93) ? 0.1 : 1.0;
  const double fine = 0.6 + 0.4 * value_noise(r * 60.0, 0.5, 71);
  return gap * fine * smoothstep(1.35, 1.45, r) * (1.0 - smoothstep(2.1, 2.25, r));
}

Rgb render(const Lighting& light, double u, double v) {
  // Space: stars and a faint nebula.
  const double neb = fbm(u * 0.01, v * 0.014, 81, 6);
  Rgb c = mix(Rgb{0.005, 0.005, 0.02}, light.nebula_a, smoothstep(0.45, 0.8, neb) * 0.55);
  c = c + light.nebula_b * (0.35 * smoothstep(0.6, 0.9, fbm(u * 0.02 + 5, v * 0.02, 83, 5)));
  c = c + Rgb{1, 1, 1} * star_at(static_cast<int>(u), static_cast<int>(v), 91, 0.006);

  // Screen to planet space (display pixels, y down).
  const double dx = (u - kPx) / kPr;
  const double dy = (v - kPy) * kPixelAspect / kPr;
  const double r2 = dx * dx + dy * dy;
  // Ring plane coordinates.
  const double ca = dcos(kRingAngle);
  const double sa = dsin(kRingAngle);
  const double rx = dx * ca + dy * sa;
  const double ry = (-dx * sa + dy * ca) / kRingTilt;
  const double ring_r = std::sqrt(rx * rx + ry * ry);
  const double density = ring_density(ring_r);
  const bool ring_in_front = ry > 0;
  const Rgb ring_lit = light.eclipse ? hex(0xFFD8A0) * (0.35 + 0.9 * density)
                                     : mix(hex(0x7A6A58), hex(0xF0E0C8), density);

  auto draw_ring = [&](Rgb under) { return mix(under, ring_lit, density * 0.85); };

  if (!ring_in_front) c = draw_ring(c);
  if (r2 < 1.0) {
    const V3 n{dx, -dy, std::sqrt(1.0 - r2)};
    const double lat = dy;
    const double lon = dx / std::sqrt(std::fmax(1e-6, 1.0 - dy * dy));
    Rgb surface = planet_surface(lat, lon);
    const double lambert = dot(n, light.sun);
    const double lit = smoothstep(-0.15, 0.5, lambert);
    Rgb body = surface * (0.04 + 1.05 * lit);
    // Atmosphere: a bright limb on the lit side, a thin ring of fire in eclipse.
    const double limb = ipow(1.0 - n.z, 3);
    if (light.eclipse) {
      body = surface * 0.05 +
             hex(0xFF9040) * (limb * 1.6 * clamp01(0.3 + dot(V3{n.x, n.y, 0}, V3{0.6, 0.6, 0})));
    } else {
      body = body + hex(0x80B0FF) * (limb * 0.5 * lit);
    }
    c = mix(c, body, clamp01((1.0 - std::sqrt(r2)) * kPr * 0.8));
  } else if (light.eclipse) {
    // The sun's corona around the dark disc, strongest to the upper right.
    const double rr = std::sqrt(r2);
    const double side = clamp01(0.25 + 0.75 * (dx * 0.6 - dy * 0.8) / rr);
    c = c + hex(0xFFC070) * (dexp(-(rr - 1.0) * 9.0) * 1.3 * side) +
        hex(0xFF6040) * (dexp(-(rr - 1.0) * 2.5) * 0.35 * side);
  }
  if (ring_in_front) c = draw_ring(c);

  // The moon, upper right.
  const Moon moon{268, 42, 17, hex(0xE8E4F0), hex(0x50505A), 13};
  const double mdx = (u - moon.cx) / moon.radius;
  const double mdy = (v - moon.cy) * kPixelAspect / moon.radius;
  const double m2 = mdx * mdx + mdy * mdy;
  if (m2 < 1.0) {
    const V3 n{mdx, -mdy, std::sqrt(1.0 - m2)};
    const double lit = light.eclipse ? 0.06 + 0.9 * ipow(1.0 - n.z, 4) * clamp01(-n.x)
                                     : smoothstep(-0.1, 0.6, dot(n, light.sun));
    const Rgb disc = moon_over(moon, u, v, c);
    c = mix(c, disc * (0.05 + lit), clamp01((1.0 - std::sqrt(m2)) * moon.radius));
  }
  return c;
}

Picture render_scene(const Lighting& light) {
  RgbImage img(kWorkWidth, kWorkHeight);
  for (int py = 0; py < kWorkHeight; ++py)
    for (int px = 0; px < kWorkWidth; ++px)
      img.at(px, py) = render(light, (px + 0.5) / kSuper, (py + 0.5) / kSuper);
  Picture pic;
  quantize(downsample(img, kSuper), QuantizeOptions{}, pic);
  return pic;
}

}  // namespace

Picture make_quella7(const Assets&) {
  return render_scene({normalize({-0.7, 0.45, 0.55}), false, hex(0x3A1858), hex(0x183A6A)});
}

Picture make_quella72(const Assets&) {
  return render_scene({normalize({0.4, 0.3, -0.85}), true, hex(0x5A1A20), hex(0x6A3A10)});
}

}  // namespace artgen
