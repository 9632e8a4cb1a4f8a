// Distance transforms, blur, shift and union of masks.
#include "mask_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {

constexpr double kFar = 1e20;

// One-dimensional squared distance transform (lower envelope of parabolas).
void edt_1d(const std::vector<double>& f, std::vector<double>& d, int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::vector<double> z(static_cast<size_t>(n) + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -kFar;
  z[1] = kFar;
  for (int q = 1; q < n; ++q) {
    double s = 0;
    while (true) {
      const int p = v[static_cast<size_t>(k)];
      s = ((f[static_cast<size_t>(q)] + q * q) - (f[static_cast<size_t>(p)] + p * p)) /
          (2.0 * q - 2.0 * p);
      if (s <= z[static_cast<size_t>(k)] && k > 0) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    v[static_cast<size_t>(k)] = q;
    z[static_cast<size_t>(k)] = s;
    z[static_cast<size_t>(k) + 1] = kFar;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[static_cast<size_t>(k) + 1] < q) ++k;
    const int p = v[static_cast<size_t>(k)];
    d[static_cast<size_t>(q)] = (q - p) * (q - p) + f[static_cast<size_t>(p)];
  }
}

// Euclidean distance from each pixel to the nearest pixel where feature is true.
std::vector<double> distance_to(const Mask& m, bool inside) {
  const int w = m.width;
  const int h = m.height;
  std::vector<double> grid(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = ((m.v[i] >= 0.5) == inside) ? 0.0 : kFar;
  std::vector<double> f(static_cast<size_t>(std::max(w, h)));
  std::vector<double> d(f.size());
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[static_cast<size_t>(y)] = grid[static_cast<size_t>(y) * w + x];
    edt_1d(f, d, h);
    for (int y = 0; y < h; ++y) grid[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(y)];
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f[static_cast<size_t>(x)] = grid[static_cast<size_t>(y) * w + x];
    edt_1d(f, d, w);
    for (int x = 0; x < w; ++x)
      grid[static_cast<size_t>(y) * w + x] = std::sqrt(d[static_cast<size_t>(x)]);
  }
  return grid;
}

}  // namespace

Mask signed_distance(const Mask& cover) {
  const std::vector<double> to_outside = distance_to(cover, false);
  const std::vector<double> to_inside = distance_to(cover, true);
  Mask out(cover.width, cover.height);
  for (size_t i = 0; i < out.v.size(); ++i) {
    const double c = cover.v[i];
    if (c > 0.0 && c < 1.0 && (to_outside[i] <= 1.0 || to_inside[i] <= 1.0)) {
      out.v[i] = c - 0.5;  // edge pixel: coverage tells where the edge lies
    } else if (c >= 0.5) {
      out.v[i] = to_outside[i] - 0.5;
    } else {
      out.v[i] = -(to_inside[i] - 0.5);
    }
  }
  return out;
}

Mask blur(const Mask& m, int radius) {
  if (radius <= 0) return m;
  Mask a = m;
  Mask b(m.width, m.height);
  const double scale = 1.0 / (2 * radius + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        double s = 0;
        for (int i = -radius; i <= radius; ++i) s += a.get(x + i, y);
        b.at(x, y) = s * scale;
      }
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        double s = 0;
        for (int i = -radius; i <= radius; ++i) s += b.get(x, y + i);
        a.at(x, y) = s * scale;
      }
  }
  return a;
}

Mask shifted(const Mask& m, int dx, int dy) {
  Mask out(m.width, m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const int sx = x - dx;
      const int sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < m.width && sy < m.height) out.at(x, y) = m.at(sx, sy);
    }
  return out;
}

Mask mask_union(const Mask& a, const Mask& b) {
  Mask out = a;
  for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = std::max(a.v[i], b.v[i]);
  return out;
}

}  // namespace artgen
