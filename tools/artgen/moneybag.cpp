// "Moneybag.Irv": a tied sack of money with a dollar sign, a stack of coins and
// a few loose coins, drawn by shade in entries 1..64 (1 darkest) on a
// background of 0. It has no palette file: the scene lays a blue ramp over
// entries 1..64 and then turns the whole palette.
#include <cmath>
#include <functional>
#include <vector>

#include "assets.h"
#include "dither.h"
#include "dmath.h"
#include "mask_ops.h"
#include "noise.h"
#include "pictures.h"
#include "shapes.h"
#include "vec3.h"

namespace artgen {

namespace {

constexpr int kShades = 64;
constexpr double kS = kSuper;  // working pixels per screen pixel

// Smooth union of two distances.
double smin(double a, double b, double k) {
  const double h = clamp01(0.5 + 0.5 * (b - a) / k);
  return mixd(b, a, h) - k * h * (1.0 - h);
}

double ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx;
  const double dy = (y - cy) / ry;
  return (std::sqrt(dx * dx + dy * dy) - 1.0) * std::fmin(rx, ry);
}

// An object drawn with a height field: distance (display space, working pixels,
// negative inside), height and tone at a point.
struct Shape {
  std::function<double(double, double)> sdf;
  std::function<double(double, double)> height;
  std::function<double(double, double)> tone;
  double shine;
};

double dome(double sdf, double radius) {
  const double t = clamp01(-sdf / radius);
  const double u = 1.0 - t;
  return radius * std::sqrt(1.0 - u * u);
}

Shape sack(const Mask& dollar) {
  auto sdf = [](double x, double y) {
    const double body = ellipse(x, y, 150 * kS, 150 * kS, 80 * kS, 72 * kS);
    const double neck = ellipse(x, y, 150 * kS, 80 * kS, 22 * kS, 20 * kS);
    const double angle = datan2(y - 50 * kS, x - 150 * kS);
    const double frill = 1.0 + 0.12 * dsin(angle * 9.0);
    const double top = ellipse(x, y, 150 * kS, 50 * kS, 46 * kS * frill, 20 * kS * frill);
    return smin(smin(body, neck, 14 * kS), top, 10 * kS);
  };
  auto height = [sdf, &dollar](double x, double y) {
    double h = dome(sdf(x, y), 45 * kS);
    // Folds gathering towards the neck.
    const double angle = datan2(y - 70 * kS, x - 150 * kS);
    const double below = smoothstep(80 * kS, 96 * kS, y);
    const double near_neck =
        below * dexp(-((x - 150 * kS) * (x - 150 * kS) + (y - 90 * kS) * (y - 90 * kS)) /
                     (2.0 * 40.0 * 40.0 * kS * kS));
    h += 5.0 * kS * near_neck * dsin(angle * 11.0 + 3.0 * value_noise(x * 0.02, y * 0.02, 4));
    h += 1.2 * kS * (fbm(x * 0.03, y * 0.03, 9, 3) - 0.5);
    const int mx = static_cast<int>(x);
    const int my = static_cast<int>(y / kPixelAspect);
    h += 5.0 * kS * dollar.get(mx, my);
    return h;
  };
  auto tone = [&dollar](double x, double y) {
    const double weave = 0.06 * dsin(x * 1.3) * dsin(y * 1.3);
    const int mx = static_cast<int>(x);
    const int my = static_cast<int>(y / kPixelAspect);
    return 0.82 + weave - 0.3 * dollar.get(mx, my);
  };
  return {sdf, height, tone, 0.15};
}

Shape cord() {
  auto sdf = [](double x, double y) {
    return sd_segment(x, y, 128 * kS, 68 * kS, 172 * kS, 70 * kS) - 6.0 * kS;
  };
  auto height = [sdf](double x, double y) {
    // Twisted rope: a tube with diagonal grooves.
    return dome(sdf(x, y), 6.0 * kS) + 1.5 * kS * dsin((x + y) * 0.35 / kS);
  };
  auto tone = [](double, double) { return 0.6; };
  return {sdf, height, tone, 0.2};
}

// A coin lying tilted: top face an ellipse, the edge below it.
Shape coin(double cx, double cy, double r, double tilt, double thickness) {
  const double ry = r * tilt;
  auto sdf = [=](double x, double y) {
    const double top = ellipse(x, y, cx, cy, r, ry);
    const double bottom = ellipse(x, y, cx, cy + thickness, r, ry);
    const double side = sd_box(x, y, cx, cy + thickness / 2, r, thickness / 2);
    return std::fmin(std::fmin(top, bottom), side);
  };
  auto height = [=](double x, double y) {
    const double top = ellipse(x, y, cx, cy, r, ry);
    if (top < 0) {
      // Raised rim and a raised star in the middle.
      const double rim = (top > -0.16 * ry && top < -0.04 * ry) ? 1.2 * kS : 0.0;
      const double dx = (x - cx) / r;
      const double dy = (y - cy) / ry;
      const double a = datan2(dy, dx);
      const double star_r = 0.38 + 0.16 * dcos(a * 5.0);
      const double star = std::sqrt(dx * dx + dy * dy) < star_r ? 1.0 * kS : 0.0;
      return 8.0 * kS + rim + star;
    }
    // The edge: a cylinder seen from the front.
    const double s = clamp01(std::fabs(x - cx) / r);
    return 8.0 * kS * std::sqrt(1.0 - s * s);
  };
  auto tone = [=](double x, double y) {
    const double top = ellipse(x, y, cx, cy, r, ry);
    if (top < 0) return 0.95;
    const double reeding = 0.08 * dsin((x - cx) * 1.6);
    return 0.55 + reeding;
  };
  return {sdf, height, tone, 0.6};
}

// Shade of a shape at a working pixel: Lambert plus a highlight.
double shade(const Shape& s, double x, double y) {
  const double e = 0.75;
  const double hx = s.height(x + e, y) - s.height(x - e, y);
  const double hy = s.height(x, y + e) - s.height(x, y - e);
  const V3 n = normalize({-hx / (2 * e), -hy / (2 * e), 1.0});
  const V3 l = normalize({-0.5, -0.7, 0.6});
  const double diffuse = std::fmax(0.0, dot(n, l));
  const V3 h = normalize(l + V3{0, 0, 1});
  const double highlight = ipow(std::fmax(0.0, dot(n, h)), 24);
  return clamp01(s.tone(x, y) * (0.12 + 0.88 * diffuse) + s.shine * highlight);
}

}  // namespace

Picture make_moneybag(const Assets& assets) {
  TextLayout dollar_layout;
  dollar_layout.size = 70 * kS;
  dollar_layout.cx = 150 * kS;
  dollar_layout.cy = 128 * kS;
  const Mask dollar = blur(assets.bold->render("$", dollar_layout, kWorkWidth, kWorkHeight), 2);

  std::vector<Shape> shapes;  // back to front
  shapes.push_back(sack(dollar));
  shapes.push_back(cord());
  // A stack of coins on the right, loose coins in front.
  for (int k = 0; k < 6; ++k)
    shapes.push_back(
        coin((262 + (k % 2) * 3 - 2) * kS, (212 - k * 9.5) * kS, 30 * kS, 0.38, 9 * kS));
  shapes.push_back(coin(48 * kS, 206 * kS, 26 * kS, 0.4, 7 * kS));
  shapes.push_back(coin(92 * kS, 222 * kS, 22 * kS, 0.42, 6 * kS));
  shapes.push_back(coin(208 * kS, 218 * kS, 24 * kS, 0.4, 7 * kS));

  Picture pic;
  std::vector<double> bright(kScreenPixels, 0.0);
  std::vector<double> cover(kScreenPixels, 0.0);
  for (int py = 0; py < kWorkHeight; ++py)
    for (int px = 0; px < kWorkWidth; ++px) {
      const double x = px + 0.5;
      const double y = (py + 0.5) * kPixelAspect;
      double b = 0.0;
      double a = 0.0;
      for (const Shape& s : shapes) {
        const double d = s.sdf(x, y);
        if (d > 1.0) continue;
        const double alpha = clamp01(0.5 - d);
        b = mixd(b, shade(s, x, y), alpha);
        a = a + (1.0 - a) * alpha;
      }
      const size_t i = static_cast<size_t>(py / kSuper) * kScreenWidth + px / kSuper;
      bright[i] += b / (kSuper * kSuper);
      cover[i] += a / (kSuper * kSuper);
    }
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      if (cover[i] <= bayer8(x, y) * 0.9 + 0.05) continue;  // background stays 0
      pic.at(x, y) = static_cast<uint8_t>(1 + ramp_index(bright[i] / cover[i], kShades, x, y));
    }
  // No palette file is written; this palette (the scene's blue ramp) is for
  // the contact sheet only.
  for (int i = 1; i <= kShades; ++i) {
    pic.set_entry(i, {static_cast<uint8_t>(10 + i / 3), static_cast<uint8_t>(10 + i / 3),
                      static_cast<uint8_t>((15 + (i * 49 + 31) / 64) & 63)});
  }
  return pic;
}

}  // namespace artgen
