// "patch": a voxel landscape at sunset: ridged mountains, green valleys and a
// lake that mirrors the sky, rendered column by column from near to far.
#include <cmath>
#include <vector>

#include "assets.h"
#include "dmath.h"
#include "noise.h"
#include "pictures.h"
#include "quantize.h"

namespace artgen {

namespace {

constexpr double kWater = 20.0;
constexpr double kCameraHeight = 78.0;
constexpr double kHorizon = 84.0;  // screen row of the horizon

double terrain(double x, double z) {
  const double mountains = ridged(x * 0.006, z * 0.006, 17, 6);
  const double hills = fbm(x * 0.012, z * 0.012, 23, 5);
  // A valley along the view axis, rising towards the sides.
  const double valley = smoothstep(0.0, 260.0, std::fabs(x - 20.0 + 60.0 * dsin(z * 0.004)));
  return mountains * 130.0 * (0.35 + 0.65 * valley) + hills * 40.0 - 12.0;
}

Rgb sky_colour(double v) {
  // v: screen row (may be negative above the top).
  static const std::vector<GradientStop> stops = {{0.0, hex(0x0E1240)},
                                                  {0.35, hex(0x4A2A78)},
                                                  {0.62, hex(0xC04878)},
                                                  {0.82, hex(0xFF8A4A)},
                                                  {1.0, hex(0xFFD890)}};
  return gradient(stops, clamp01(v / kHorizon));
}

Rgb sky_at(double u, double v) {
  Rgb c = sky_colour(v);
  // The sun, low over the horizon.
  const double dx = u - 196.0;
  const double dy = (v - 70.0) * kPixelAspect;
  const double d = std::sqrt(dx * dx + dy * dy);
  c = c + hex(0xFFB060) * (0.6 * dexp(-d / 28.0));
  if (d < 13.0) {
    // Thin cloud bars across the sun's disc.
    const double bar = fract(v / 4.0) < 0.3 && v > 66 ? 0.55 : 1.0;
    c = mix(c, hex(0xFFF2C0) * bar + c * (1.0 - bar), clamp01((13.0 - d) * 0.8));
  }
  // Streaks of cloud lit from below.
  const double cloud = fbm(u * 0.006, v * 0.09, 41, 5);
  const double streak =
      smoothstep(0.55, 0.75, cloud) * smoothstep(5.0, 40.0, v) * (1.0 - smoothstep(70.0, 84.0, v));
  c = mix(c, mix(hex(0x301838), hex(0xFF9070), clamp01(v / 80.0)), streak * 0.8);
  return c;
}

Rgb ground_colour(double h, double slope) {
  static const std::vector<GradientStop> by_height = {
      {0.0, hex(0xB89A60)}, {0.1, hex(0x4E7A2A)}, {0.35, hex(0x2C5A24)}, {0.55, hex(0x6A5A48)},
      {0.8, hex(0x8A8078)}, {0.9, hex(0xF0F0F8)}, {1.0, hex(0xFFFFFF)}};
  Rgb c = gradient(by_height, clamp01((h - kWater) / 120.0));
  // Steep ground shows rock.
  return mix(c, hex(0x5A4A40), clamp01(slope * 0.6 - 0.2) * clamp01((h - kWater) / 20.0));
}

}  // namespace

Picture make_patch(const Assets&) {
  RgbImage img(kWorkWidth, kWorkHeight);
  const double scale = 150.0 * kSuper;  // projection, working pixels
  for (int px = 0; px < kWorkWidth; ++px) {
    const double u = (px + 0.5) / kSuper;
    const double ray_x = (u - 160.0) / 150.0;  // per unit depth
    double lowest = kWorkHeight;               // first row not yet drawn
    for (int py = 0; py < kWorkHeight; ++py) img.at(px, py) = sky_at(u, (py + 0.5) / kSuper);
    double z = 2.0;
    while (z < 900.0 && lowest > 0) {
      const double x = ray_x * z;
      const double ground = terrain(x, z);
      const bool water = ground < kWater;
      const double h = water ? kWater : ground;
      const double row = kHorizon * kSuper + (kCameraHeight - h) * scale / z / kPixelAspect;
      const int top = static_cast<int>(std::ceil(std::fmax(row, 0.0)));
      if (top < lowest) {
        const double fog = clamp01((z - 120.0) / 700.0);
        const double slope_x = terrain(x + 2.0, z) - terrain(x - 2.0, z);
        const double slope_z = terrain(x, z + 2.0) - ground;
        // Sun from the front right: faces turned towards it light up.
        const double light = clamp01(0.55 + slope_x * 0.03 - slope_z * 0.05);
        for (int py = top; py < static_cast<int>(lowest); ++py) {
          Rgb c;
          const double v = (py + 0.5) / kSuper;
          if (water) {
            // Mirror the sky, darkened and rippled.
            const double ripple = 2.0 * dsin(z * 0.9 + u * 0.05);
            const double mirrored = 2.0 * kHorizon - v + ripple;
            c = mix(hex(0x10183A), sky_at(u, mirrored), 0.65);
          } else {
            const double slope = std::fabs(slope_x) * 0.25 + std::fabs(slope_z) * 0.25;
            c = ground_colour(ground, slope) * (0.3 + 0.9 * light);
            // Warm rim light where the ground faces the sun.
            c = c + hex(0xFF7030) * (0.25 * clamp01(slope_x * 0.04));
          }
          img.at(px, py) = mix(c, sky_colour(kHorizon * 0.96), fog);
        }
        lowest = top;
      }
      z += 0.5 + z * 0.012;
    }
  }
  Picture pic;
  quantize(downsample(img, kSuper), QuantizeOptions{}, pic);
  return pic;
}

}  // namespace artgen
