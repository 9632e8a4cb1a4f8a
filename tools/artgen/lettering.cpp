// Shading lettering from its height field: bevel, outline and shadow.
#include "lettering.h"

#include <cmath>

#include "dmath.h"
#include "mask_ops.h"

namespace artgen {

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 normalised(Vec3 v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / len, v.y / len, v.z / len};
}

// Height profile of a bevel at t in [0, 1] from the edge inwards.
double profile(double t, bool rounded) {
  t = clamp01(t);
  if (!rounded) return t;
  const double u = 1.0 - t;
  return std::sqrt(1.0 - u * u);
}

// Lighting of a height field at (x, y): diffuse factor and specular term.
void shade_at(const Mask& height, double depth, int x, int y, const BevelStyle& s, double* diffuse,
              double* highlight) {
  const double k = 0.5 * s.relief * depth;
  const double gx = (height.get(x + 1, y) - height.get(x - 1, y)) * k;
  // Rows are taller than columns on the monitor, so a row step is a longer way.
  const double gy = (height.get(x, y + 1) - height.get(x, y - 1)) * k / kPixelAspect;
  const Vec3 n = normalised({-gx, -gy, 1.0});
  const Vec3 l = normalised({s.light_x, s.light_y, s.light_z});
  const double nl = n.x * l.x + n.y * l.y + n.z * l.z;
  const Vec3 h = normalised({l.x, l.y, l.z + 1.0});
  const double nh = std::fmax(0.0, n.x * h.x + n.y * h.y + n.z * h.z);
  *diffuse = std::fmax(0.0, nl);
  *highlight = ipow(nh, s.shininess);
}

}  // namespace

void draw_lettering(RgbImage& canvas, const Mask& cover, const BevelStyle& s, double top,
                    double bottom) {
  const Mask sdf = signed_distance(cover);
  const int w = canvas.width;
  const int h = canvas.height;
  // Everything the letters and their rim cover, for shadow and glow.
  Mask outer(w, h);
  Mask face_height(w, h);
  Mask rim_height(w, h);
  for (size_t i = 0; i < sdf.v.size(); ++i) {
    const double d = sdf.v[i];
    outer.v[i] = clamp01(d + s.outline + 0.5);
    face_height.v[i] = profile(d / s.bevel, s.rounded);
    rim_height.v[i] = s.outline > 0 ? profile((d + s.outline) / s.outline, true) : 0.0;
  }
  if (s.glow_strength > 0) {
    const Mask glow = blur(outer, s.glow_blur);
    for (size_t i = 0; i < glow.v.size(); ++i)
      canvas.px[i] = canvas.px[i] + s.glow_colour * (s.glow_strength * glow.v[i]);
  }
  if (s.shadow_strength > 0) {
    const Mask shadow = blur(shifted(outer, s.shadow_dx, s.shadow_dy), s.shadow_blur);
    for (size_t i = 0; i < shadow.v.size(); ++i)
      canvas.px[i] = canvas.px[i] * (1.0 - s.shadow_strength * shadow.v[i]);
  }
  for (int y = 0; y < h; ++y) {
    const double t = clamp01((y - top) / (bottom - top));
    const Rgb base = gradient(s.face, t);
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const double d = sdf.v[i];
      if (d < -s.outline - 1.0) continue;
      Rgb& px = canvas.px[i];
      if (s.outline > 0) {
        double dif = 0, highlight = 0;
        shade_at(rim_height, s.outline, x, y, s, &dif, &highlight);
        const Rgb rim =
            mix(s.outline_colour, s.outline_light, dif * 0.8) + Rgb{1, 1, 1} * (highlight * 0.25);
        px = mix(px, rim, clamp01(d + s.outline + 0.5));
      }
      const double alpha = clamp01(d + 0.5);
      if (alpha <= 0) continue;
      double dif = 0, highlight = 0;
      shade_at(face_height, s.bevel, x, y, s, &dif, &highlight);
      const Rgb lit =
          base * (s.ambient + s.diffuse * dif) + Rgb{1, 1, 1} * (s.specular * highlight);
      px = mix(px, lit, alpha);
    }
  }
}

}  // namespace artgen
