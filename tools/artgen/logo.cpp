// The built-in logo: "IRONVALVE" in steel chrome over a diagonal orange-to-blue
// background with a light beam along row 100, so that the band of rows 98..102
// that the curtain dissolve keeps shows the beam and the letters' horizon line.
#include <cmath>

#include "card_style.h"
#include "dmath.h"
#include "noise.h"
#include "pictures.h"
#include "quantize.h"

namespace artgen {

namespace {

const std::vector<GradientStop> kDiagonal = {{0.0, hex(0xFFB040)},
                                             {0.22, hex(0xF06A1C)},
                                             {0.45, hex(0xA02858)},
                                             {0.68, hex(0x40207A)},
                                             {1.0, hex(0x061850)}};

RgbImage background() {
  RgbImage img(kWorkWidth, kWorkHeight);
  for (int py = 0; py < kWorkHeight; ++py)
    for (int px = 0; px < kWorkWidth; ++px) {
      const double u = (px + 0.5) / kSuper;
      const double v = (py + 0.5) / kSuper;
      const double t = clamp01((u / 320.0 * 0.62 + v / 200.0 * 0.38));
      Rgb c = gradient(kDiagonal, t + (fbm(u * 0.02, v * 0.03, 91, 4) - 0.5) * 0.12);
      // Diagonal bands, brighter on their leading edge.
      const double band = fract((u + v * kPixelAspect) / 22.0);
      c = c * (0.86 + 0.22 * smoothstep(0.0, 0.15, band) * (1.0 - smoothstep(0.5, 1.0, band)));
      img.at(px, py) = c;
    }
  return img;
}

// A beam of light along screen row 100 (the row the dissolve keeps).
void draw_beam(RgbImage& img) {
  for (int py = 0; py < kWorkHeight; ++py) {
    const double v = (py + 0.5) / kSuper;
    const double d = std::fabs(v - 100.5);
    const double core = 1.0 - smoothstep(0.4, 1.6, d);
    const double glow = dexp(-d * d / 18.0);
    for (int px = 0; px < kWorkWidth; ++px) {
      const double u = (px + 0.5) / kSuper;
      const double ends = smoothstep(0.0, 40.0, u) * smoothstep(0.0, 40.0, 320.0 - u);
      const double sparkle = 0.75 + 0.25 * dsin(u * 0.35) * dsin(u * 0.11);
      Rgb& c = img.at(px, py);
      c = c + hex(0xFF9A3C) * (0.7 * glow * ends) + hex(0xFFFFE0) * (core * ends * sparkle);
    }
  }
}

BevelStyle steel_chrome() {
  BevelStyle s;
  s.face = {{0.0, hex(0xE8F4FF)}, {0.3, hex(0x90B8E8)},  {0.47, hex(0x3E5E9C)},
            {0.5, hex(0x101428)}, {0.54, hex(0x7A3A1C)}, {0.75, hex(0xF09040)},
            {1.0, hex(0xFFE8B0)}};
  s.bevel = 4.5 * kSuper;
  s.relief = 0.9;
  s.outline = 2.4 * kSuper;
  s.outline_colour = hex(0x080410);
  s.outline_light = hex(0x585070);
  s.shadow_dx = 6 * kSuper;
  s.shadow_dy = 7 * kSuper;
  s.shadow_blur = 4 * kSuper;
  s.shadow_strength = 0.7;
  return s;
}

}  // namespace

Picture make_logo(const Assets& assets) {
  RgbImage img = background();
  draw_beam(img);
  TextLayout layout = screen_layout(78, 160, 100);
  layout.stretch_x = 0.62;
  layout.tracking = 0.5 * kSuper;
  InkBox box;
  const Mask letters =
      assets.condensed_bold->render("IRONVALVE", layout, img.width, img.height, &box);
  // The face gradient's horizon sits on row 100.
  const double half = std::fmax(100.5 * kSuper - box.top, box.bottom - 100.5 * kSuper);
  draw_lettering(img, letters, steel_chrome(), 100.5 * kSuper - half, 100.5 * kSuper + half);
  // A thin echo of the beam across the letters keeps the band alive.
  for (int px = 0; px < kWorkWidth; ++px)
    for (int py = 100 * kSuper; py < 101 * kSuper; ++py)
      img.at(px, py) = mix(img.at(px, py), hex(0xFFFFF0), 0.45);
  TextLayout tag = screen_layout(10, 160, 176);
  tag.tracking = 4.0 * kSuper;
  letter_line(img, *assets.bold, "MOONHAMMER SOUND SYSTEM", tag, steel_lettering());
  Picture pic;
  quantize(downsample(img, kSuper), QuantizeOptions{}, pic);
  return pic;
}

}  // namespace artgen
