// The built-in title: "Moonhammer" in two lines of icy chrome over magenta
// clouds and a full moon, in a thin jewelled frame. All of it uses palette
// entries 64..255, so it keeps its colours when entries 0..63 turn grey.
//
// The mosaic zoom that follows the title builds its blocks from the frame's
// top edge (row 1, columns 2..40). After its first step it only re-reads what
// came from columns 5..22, and its last four steps paint the whole screen in
// the colour of column 21. The frame's run of jewels therefore dims through
// violet and sapphire into a midnight-blue stretch around that column: the
// blocks sink into a night sky, and the starfield after the zoom flies through it.
#include <cmath>

#include "card_style.h"
#include "dmath.h"
#include "mosaic_zoom.h"
#include "night_sky.h"
#include "pictures.h"
#include "quantize.h"

namespace artgen {

namespace {

constexpr int kFirstEntry = 64;

const std::vector<GradientStop> kCloudColours = {{0.0, hex(0x07010F)},  {0.35, hex(0x2A0838)},
                                                 {0.55, hex(0x7A1670)}, {0.72, hex(0xD04AA0)},
                                                 {0.86, hex(0xFFA0D8)}, {1.0, hex(0xFFF0FA)}};

// The frame's colour at a position along the edge: a jewelled run of hues,
// 40 pixels long, with a midnight-blue stretch (columns 19..23 of each run).
Rgb frame_colour(double along) {
  static const std::vector<GradientStop> jewels = {
      {0.0, hex(0xFF3CA0)},  {0.14, hex(0xB040FF)}, {0.3, hex(0x4848E8)}, {0.42, hex(0x141C64)},
      {0.47, hex(0x060A2C)}, {0.6, hex(0x060A2C)},  {0.7, hex(0x40C0FF)}, {0.82, hex(0x60FFB0)},
      {0.92, hex(0xFFD040)}, {1.0, hex(0xFF3CA0)}};
  return gradient(jewels, fract(along / 40.0));
}

RgbImage sky() {
  RgbImage img(kWorkWidth, kWorkHeight);
  const Moon moon{242, 60, 50, hex(0xFFF4FA), hex(0x9A7AA8), 7};
  for (int py = 0; py < kWorkHeight; ++py)
    for (int px = 0; px < kWorkWidth; ++px) {
      const double u = (px + 0.5) / kSuper;
      const double v = (py + 0.5) / kSuper;
      double d = cloud_density(u, v, 31);
      // Thicker and brighter towards the bottom, a clear band around the moon.
      d = clamp01((d - 0.42) * 2.6 + v / 200.0 * 0.3);
      const double mdx = u - moon.cx;
      const double mdy = (v - moon.cy) * kPixelAspect;
      const double near_moon = dexp(-(mdx * mdx + mdy * mdy) / (2.0 * 95.0 * 95.0));
      Rgb c = gradient(kCloudColours, clamp01(d * (0.75 + 0.5 * near_moon)));
      const int sx = px / kSuper;
      const int sy = py / kSuper;
      const double star = star_at(sx, sy, 77, 0.006) * (1.0 - smoothstep(0.15, 0.45, d));
      c = c + Rgb{0.9, 0.85, 1.0} * star;
      // The moon shines through thin cloud only.
      const Rgb with_moon = moon_over(moon, u, v, c);
      c = mix(with_moon, c, smoothstep(0.55, 0.95, d) * 0.8);
      img.at(px, py) = c;
    }
  return img;
}

void draw_frame(RgbImage& img) {
  const int band = 3 * kSuper;
  for (int py = 0; py < kWorkHeight; ++py)
    for (int px = 0; px < kWorkWidth; ++px) {
      const int edge =
          std::min(std::min(px, kWorkWidth - 1 - px), std::min(py, kWorkHeight - 1 - py));
      if (edge >= band) continue;
      const double along =
          (py < band || py >= kWorkHeight - band) ? (px + 0.5) / kSuper : (py + 0.5) / kSuper;
      // A rounded glassy rod: bright core, darker edges, and a glint that only
      // the bright jewels catch.
      const double t = (edge + 0.5) / band;
      const double glass = 0.55 + 0.6 * dsin(t * kPi);
      const Rgb jewel = frame_colour(along);
      const double glint = 0.25 * smoothstep(0.08, 0.35, luminance(jewel)) * (t > 0.3 && t < 0.55);
      img.at(px, py) = jewel * glass + Rgb{1, 1, 1} * glint;
    }
}

BevelStyle ice_chrome() {
  BevelStyle s;
  s.face = {{0.0, hex(0xFFFFFF)}, {0.25, hex(0xBFE4FF)}, {0.47, hex(0x5C8CD8)},
            {0.5, hex(0x1A1040)}, {0.56, hex(0x6A2C8C)}, {0.8, hex(0xE27CD0)},
            {1.0, hex(0xFFE6FA)}};
  s.bevel = 5.0 * kSuper;
  s.relief = 0.9;
  s.outline = 2.2 * kSuper;
  s.outline_colour = hex(0x0C0418);
  s.outline_light = hex(0x7A4E9A);
  s.shadow_dx = 5 * kSuper;
  s.shadow_dy = 6 * kSuper;
  s.shadow_blur = 4 * kSuper;
  s.shadow_strength = 0.65;
  s.glow_colour = hex(0xFF60C0);
  s.glow_blur = 9 * kSuper;
  s.glow_strength = 0.45;
  return s;
}

}  // namespace

Picture make_title(const Assets& assets) {
  RgbImage img = sky();
  const BevelStyle style = ice_chrome();
  TextLayout top = screen_layout(72, 132, 64);
  top.stretch_x = 0.95;
  top.shear = 0.18;
  letter_line(img, *assets.bold, "MOON", top, style);
  TextLayout bottom = screen_layout(64, 170, 142);
  bottom.stretch_x = 0.80;
  bottom.shear = 0.18;
  letter_line(img, *assets.bold, "HAMMER", bottom, style);
  draw_frame(img);
  Picture pic;
  quantize(downsample(img, kSuper), QuantizeOptions{kFirstEntry, 256 - kFirstEntry, 0.85}, pic);
  require_zoom_ends_in_night(pic);
  return pic;  // entries 0..63 stay black
}

}  // namespace artgen
