// The cards' riveted plates, spotlight, lettering styles, valve wheel and text layout.
#include "card_style.h"

#include <cmath>

#include "dmath.h"
#include "noise.h"
#include "rng.h"
#include "shapes.h"

namespace artgen {

namespace {

// Plates are 80 by 200/3 screen pixels, so four columns and three rows cover the 320x200 screen
// exactly.
constexpr double kPlateW = 80.0;
constexpr double kPlateH = 200.0 / 3.0;

// Shading of one rivet dome: returns brightness change, or 0 outside.
double rivet_light(double dx, double dy, double radius) {
  // r2 is the squared distance from the rivet centre, measured in rivet radii; at r2 >= 1 the
  // point is off the dome and the rivet adds nothing.
  const double r2 = (dx * dx + dy * dy) / (radius * radius);
  if (r2 >= 1.0) return 0.0;
  // The dome is treated as a hemisphere whose normal is (nx, ny, nz), lit from negative x and y
  // (the upper left).
  const double nz = std::sqrt(1.0 - r2);
  const double nx = dx / radius;
  const double ny = dy / radius;
  const double lambert = clamp01(-0.55 * nx - 0.65 * ny + 0.55 * nz);
  // Raising the term to the 20th power shrinks the highlight to a small glint facing the light.
  const double highlight = ipow(clamp01(-0.3 * nx - 0.35 * ny + 0.88 * nz), 20);
  // The -0.35 offset darkens the dome's unlit side. At the centre, lambert is 0.55 and the
  // highlight is 0.88^20 ≈ 0.078, which gives about +0.21.
  return lambert * 0.9 + highlight * 0.9 - 0.35;
}

}  // namespace

RgbImage riveted_plates(double spot_x, double spot_y, double spot_radius, uint32_t seed) {
  RgbImage img(kWorkWidth, kWorkHeight);
  const Rgb steel{0.26, 0.30, 0.40};
  const Rgb rust{0.42, 0.18, 0.07};
  const Rgb warm{1.0, 0.86, 0.66};
  for (int py = 0; py < kWorkHeight; ++py) {
    for (int px = 0; px < kWorkWidth; ++px) {
      // u and v are the pixel centre in screen pixels, because working pixels are divided by
      // kSuper.
      const double u = (px + 0.5) / kSuper;
      const double v = (py + 0.5) / kSuper;
      const int row = static_cast<int>(std::floor(v / kPlateH));
      // Odd rows shift by half a plate, so the seams stagger like brickwork. For example, at row 1
      // the point u = 0 lies 40 pixels into column 0.
      const double shift = (row % 2) * kPlateW * 0.5;
      const int col = static_cast<int>(std::floor((u + shift) / kPlateW));
      const double lu = u + shift - col * kPlateW;  // position within the plate
      const double lv = v - row * kPlateH;
      // Plate surface: brushed streaks and a slight pillow towards the upper left.
      const double plate_tone = 0.9 + 0.2 * hash_unit(col, row, seed);
      // The noise is scaled by 0.03 in u and 1.1 in v, so it changes slowly across and quickly
      // down, which draws horizontal streaks.
      const double brushed = fbm(u * 0.03, v * 1.1, seed + 1, 4) - 0.5;
      const double grain = value_noise(u * 1.7, v * 0.9, seed + 2) - 0.5;
      const double pillow = 0.08 * (1.0 - lu / kPlateW) + 0.06 * (1.0 - lv / kPlateH);
      double light = plate_tone + brushed * 0.35 + grain * 0.1 + pillow;
      // Seams: a dark groove, lit on its lower right lip.
      const double to_left = lu;
      const double to_right = kPlateW - lu;
      // Vertical distances are multiplied by kPixelAspect, so grooves and rivets measure the same
      // in both directions on the screen.
      const double to_top = lv * kPixelAspect;
      const double to_bottom = (kPlateH - lv) * kPixelAspect;
      const double edge = std::fmin(std::fmin(to_left, to_right), std::fmin(to_top, to_bottom));
      // The order of the tests matters: the groove wins, then the top-left lip. Inside 1.2 pixels
      // of an edge, light is scaled by 0.25 to 0.61.
      if (edge < 1.2)
        light *= 0.25 + 0.3 * edge;
      else if (to_left < 2.6 || to_top < 2.6)
        light += 0.35 * (1.0 - smoothstep(1.2, 2.6, std::fmin(to_left, to_top)));
      else if (to_right < 2.6 || to_bottom < 2.6)
        light -= 0.25 * (1.0 - smoothstep(1.2, 2.6, std::fmin(to_right, to_bottom)));
      // Rivets every 16 pixels along the plate border, 5 pixels in.
      const double inset = 5.0;
      double rivet = 0.0;
      // The position is wrapped into [-8, 8) around the nearest multiple of 16, which places a
      // rivet every 16 pixels. For example, lu = 21 gives fmod(29, 16) - 8 = 5.
      const double along_u = std::fmod(lu + 8.0, 16.0) - 8.0;
      const double along_v = std::fmod(lv * kPixelAspect + 8.0, 16.0) - 8.0;
      const double du_left = lu - inset;
      const double du_right = lu - (kPlateW - inset);
      const double dv_top = (lv - inset / kPixelAspect) * kPixelAspect;
      const double dv_bottom = (lv - (kPlateH - inset / kPixelAspect)) * kPixelAspect;
      for (double dy : {dv_top, dv_bottom}) rivet += rivet_light(along_u, dy, 2.3);
      for (double dx : {du_left, du_right}) rivet += rivet_light(dx, along_v, 2.3);
      // Rivet shadows to the lower right.
      double shade = 0.0;
      // The shadow is a slightly larger dome shifted by (1.3, 1.5) towards the lower right. It
      // applies only where no rivet is lit, and it is set to 0.35 rather than summed.
      for (double dy : {dv_top, dv_bottom})
        if (rivet_light(along_u - 1.3, dy - 1.5, 2.6) != 0.0 && rivet == 0.0) shade = 0.35;
      for (double dx : {du_left, du_right})
        if (rivet_light(dx - 1.3, along_v - 1.5, 2.6) != 0.0 && rivet == 0.0) shade = 0.35;
      // The shadow cuts the plate light by up to 35%, and rivet shading is then added on top.
      light = light * (1.0 - shade) + rivet;
      // Rust creeping from the seams.
      const double rust_amount = smoothstep(
          0.55, 0.8,
          fbm(u * 0.05, v * 0.06, seed + 3, 5) + 0.25 * (1.0 - smoothstep(0, 14, edge)) - 0.12);
      // Rust is the fbm value plus up to 0.25 within 14 pixels of a seam, so it gathers at the
      // edges. It is capped at 80% of the rust colour.
      Rgb base = mix(steel, rust, rust_amount * 0.8);
      // Spotlight with a warm centre, fading to a cold dark rim.
      const double dx = u - spot_x;
      const double dy = (v - spot_y) * kPixelAspect;
      // d2 is the squared distance in spot radii. dexp(-1.2 * d2) is 1 at the centre and about
      // 0.30 at the radius.
      const double d2 = (dx * dx + dy * dy) / (spot_radius * spot_radius);
      const double spot = dexp(-d2 * 1.2);
      const Rgb tint = mix(Rgb{0.55, 0.62, 0.85}, warm, spot);
      // level runs from 0.16 far from the spot up to 1.11 at its centre.
      const double level = 0.16 + 0.95 * spot;
      img.at(px, py) = base * tint * (light * level);
    }
  }
  return img;
}

BevelStyle gold_lettering() {
  BevelStyle s;
  // The face is a ramp of colour stops at positions 0 to 1, with a dark band between 0.52 and
  // 0.56.
  s.face = {{0.0, hex(0xFFF6C8)},  {0.30, hex(0xF2C24A)}, {0.52, hex(0x8A4A10)},
            {0.56, hex(0x5A2A08)}, {0.62, hex(0xE08A20)}, {1.0, hex(0xFFE08A)}};
  // Sizes are given in screen pixels times kSuper, because lettering is drawn at the working
  // resolution.
  s.bevel = 4.0 * kSuper;
  s.outline = 1.6 * kSuper;
  s.outline_colour = hex(0x120806);
  s.outline_light = hex(0x6A4A38);
  s.shadow_dx = 4 * kSuper;
  s.shadow_dy = 5 * kSuper;
  s.shadow_blur = 3 * kSuper;
  s.shadow_strength = 0.75;
  return s;
}

BevelStyle steel_lettering() {
  BevelStyle s;
  s.face = {{0.0, hex(0xF4F8FF)},
            {0.45, hex(0xA8B8D8)},
            {0.5, hex(0x3A4866)},
            {0.58, hex(0x6C7EA4)},
            {1.0, hex(0xDCE6FF)}};
  // Compared with gold, this style has a thinner bevel, outline and shadow, and it sets a specular
  // value that gold leaves at its default.
  s.bevel = 1.5 * kSuper;
  s.outline = 1.0 * kSuper;
  s.outline_colour = hex(0x05060C);
  s.outline_light = hex(0x303848);
  s.shadow_dx = 2 * kSuper;
  s.shadow_dy = 2 * kSuper;
  s.shadow_blur = 1 * kSuper;
  s.shadow_strength = 0.7;
  s.specular = 0.4;
  return s;
}

Mask valve_wheel(double cx, double cy, double radius) {
  // The screen-pixel centre and radius are converted to working pixels. The y centre is also
  // multiplied by kPixelAspect.
  const double r = radius * kSuper;
  const double x0 = cx * kSuper;
  const double y0 = cy * kSuper * kPixelAspect;
  // The ring is the band within rim of a circle of radius r - rim, so it spans r - 2*rim to r.
  const double rim = r * 0.11;
  return mask_from_sdf(kWorkWidth, kWorkHeight, [=](double x, double y) {
    // Parts are joined by taking the minimum distance; taking the absolute value minus rim turns
    // the circle into a ring.
    double d = std::fabs(sd_circle(x, y, x0, y0, r - rim)) - rim;  // the ring
    d = std::fmin(d, sd_circle(x, y, x0, y0, r * 0.24));           // the hub
    for (int k = 0; k < 5; ++k) {
      // The first spoke starts at -pi/2, which is the negative y direction, and the spokes are
      // spaced a fifth of a turn apart.
      const double a = -kPi / 2 + k * kTwoPi / 5;
      const double ex = x0 + dcos(a) * (r - rim);
      const double ey = y0 + dsin(a) * (r - rim);
      // Subtracting 0.075r from the segment distance makes each spoke 0.15r thick.
      d = std::fmin(d, sd_segment(x, y, x0, y0, ex, ey) - r * 0.075);
    }
    // Small knobs on the rim between the spokes, for grip.
    for (int k = 0; k < 5; ++k) {
      // The half-step offset puts each knob midway between two spokes, on the ring's outer edge.
      const double a = -kPi / 2 + (k + 0.5) * kTwoPi / 5;
      d = std::fmin(d, sd_circle(x, y, x0 + dcos(a) * r, y0 + dsin(a) * r, rim * 0.9));
    }
    // The hub's hole.
    return std::fmax(d, -sd_circle(x, y, x0, y0, r * 0.09));
  });
}

TextLayout screen_layout(double size, double cx, double cy) {
  TextLayout t;
  // Only size and centre are scaled by kSuper; every other field keeps its default.
  t.size = size * kSuper;
  t.cx = cx * kSuper;
  t.cy = cy * kSuper;
  return t;
}

void letter_line(RgbImage& canvas, const FontFace& font, const char* text, const TextLayout& layout,
                 const BevelStyle& style) {
  InkBox box;
  // render fills a mask the size of the whole canvas and reports the ink box. Its top and bottom
  // rows go to draw_lettering.
  const Mask m = font.render(text, layout, canvas.width, canvas.height, &box);
  draw_lettering(canvas, m, style, box.top, box.bottom);
}

}  // namespace artgen
