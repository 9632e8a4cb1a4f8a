#include "icon.h"

#include <cmath>
#include <string>

#include "card_style.h"
#include "dmath.h"
#include "file_io.h"
#include "lettering.h"
#include "shapes.h"

namespace artgen {

namespace {

// Work at this many times the icon's size, then average down.
constexpr int kIconSuper = 4;

// The plate: a square with round corners, filling the icon but for a small margin.
double plate_sdf(double x, double y, double size) {
  const double half = size * 0.46;
  const double corner = size * 0.18;
  return sd_box(x, y, size / 2, size / 2, half - corner, half - corner) - corner;
}

// The group's valve wheel (as on its cards), centred in a square of side `size`; its
// strokes keep a width the smallest sizes can still show.
double wheel_sdf(double x, double y, double size) {
  const double c = size / 2;
  const double r = size * 0.34;
  const double min_width = kIconSuper * 1.1;  // about one icon pixel
  const double rim = std::fmax(r * 0.11, min_width / 2);
  const double spoke = std::fmax(r * 0.075, min_width / 2);
  double d = std::fabs(sd_circle(x, y, c, c, r - rim)) - rim;  // the ring
  d = std::fmin(d, sd_circle(x, y, c, c, r * 0.24));           // the hub
  for (int k = 0; k < 5; ++k) {
    const double a = -kPi / 2 + k * kTwoPi / 5;
    d = std::fmin(d,
                  sd_segment(x, y, c, c, c + dcos(a) * (r - rim), c + dsin(a) * (r - rim)) - spoke);
  }
  for (int k = 0; k < 5; ++k) {
    const double a = -kPi / 2 + (k + 0.5) * kTwoPi / 5;
    d = std::fmin(d, sd_circle(x, y, c + dcos(a) * r, c + dsin(a) * r, rim * 0.9));
  }
  // The hub's hole, where there is room for it.
  const double hole = r * 0.09;
  return hole >= kIconSuper ? std::fmax(d, -sd_circle(x, y, c, c, hole)) : d;
}

Mask coverage(int work, double (*sdf)(double, double, double)) {
  Mask m(work, work);
  for (int y = 0; y < work; ++y)
    for (int x = 0; x < work; ++x) m.at(x, y) = clamp01(0.5 - sdf(x + 0.5, y + 0.5, work));
  return m;
}

// Dark blue steel, lighter at the top, a warm spot behind the wheel, a dark edge and a
// light lip inside it.
RgbImage plate(const Mask& cover) {
  const int work = cover.width;
  RgbImage img(work, work);
  const double edge = std::fmax(work * 0.02, kIconSuper * 0.9);
  for (int y = 0; y < work; ++y) {
    for (int x = 0; x < work; ++x) {
      const double u = (x + 0.5) / work;
      const double v = (y + 0.5) / work;
      Rgb c = mix(hex(0x5A6888), hex(0x161C2C), v);
      const double du = u - 0.5;
      const double dv = v - 0.42;
      c = c + hex(0xFFB060) * (0.45 * dexp(-(du * du + dv * dv) * 9.0));
      const double inside = -plate_sdf(x + 0.5, y + 0.5, work);
      if (inside < edge) {
        c = c * 0.3;
      } else if (inside < edge * 2) {
        c = c * (1.0 + 0.5 * (1.0 - v));
      }
      img.at(x, y) = c * cover.at(x, y);
    }
  }
  return img;
}

BevelStyle wheel_style(int work) {
  BevelStyle s = gold_lettering();
  const double r = work * 0.34;
  s.bevel = std::fmax(r * 0.1, 1.0);
  s.outline = std::fmax(r * 0.035, 1.0);
  s.shadow_dx = static_cast<int>(r * 0.06);
  s.shadow_dy = static_cast<int>(r * 0.07);
  s.shadow_blur = static_cast<int>(r * 0.05);
  return s;
}

uint8_t to_byte(double v) {
  return static_cast<uint8_t>(round_to_int(clamp01(v) * 255.0));
}

}  // namespace

RgbaImage make_icon(int size) {
  const int work = size * kIconSuper;
  const Mask cover = coverage(work, plate_sdf);
  RgbImage canvas = plate(cover);
  const double r = work * 0.34;
  draw_lettering(canvas, coverage(work, wheel_sdf), wheel_style(work), work / 2.0 - r,
                 work / 2.0 + r);
  // Average down; the canvas is black outside the plate, so its colours are weighted by
  // the plate's cover already.
  const RgbImage small = downsample(canvas, kIconSuper);
  RgbaImage icon{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double alpha = 0;
      for (int j = 0; j < kIconSuper; ++j)
        for (int i = 0; i < kIconSuper; ++i)
          alpha += cover.at(x * kIconSuper + i, y * kIconSuper + j);
      alpha /= kIconSuper * kIconSuper;
      const Rgb c = alpha > 0 ? small.at(x, y) * (1.0 / alpha) : Rgb{};
      uint8_t* out = &icon.rgba[(static_cast<size_t>(y) * size + x) * 4];
      out[0] = to_byte(c.r);
      out[1] = to_byte(c.g);
      out[2] = to_byte(c.b);
      out[3] = to_byte(alpha);
    }
  }
  return icon;
}

void write_icons(const std::filesystem::path& dir) {
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = dir / "hicolor" / name / "apps";
    std::filesystem::create_directories(folder);
    const RgbaImage icon = make_icon(size);
    write_png_rgba(folder / "ironvalve.png", icon.width, icon.height, icon.rgba);
  }
}

}  // namespace artgen
