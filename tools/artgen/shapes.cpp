// Signed distances of circles, segments and boxes, and masks from them.
#include "shapes.h"

#include <cmath>

#include "dmath.h"

namespace artgen {

// Negative inside the circle, zero on its edge, and positive outside.
double sd_circle(double x, double y, double cx, double cy, double r) {
  const double dx = x - cx;
  const double dy = y - cy;
  return std::sqrt(dx * dx + dy * dy) - r;
}

double sd_segment(double x, double y, double ax, double ay, double bx, double by) {
  const double px = x - ax;
  const double py = y - ay;
  const double ux = bx - ax;
  const double uy = by - ay;
  // Projects the point onto the segment and clamps it to the segment's ends, so the distance is to
  // the nearest point of the segment.
  const double h = clamp01((px * ux + py * uy) / (ux * ux + uy * uy));
  const double dx = px - ux * h;
  const double dy = py - uy * h;
  return std::sqrt(dx * dx + dy * dy);
}

// Outside the box this is the Euclidean distance to it; inside, it is minus the distance to the
// nearest edge.
double sd_box(double x, double y, double cx, double cy, double half_w, double half_h) {
  const double qx = std::fabs(x - cx) - half_w;
  const double qy = std::fabs(y - cy) - half_h;
  const double ox = std::fmax(qx, 0.0);
  const double oy = std::fmax(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(qx, qy), 0.0);
}

// Coverage is 0.5 minus the distance, clamped, which gives a one-pixel linear edge; y is scaled by
// kPixelAspect so that the shape is given in display units.
Mask mask_from_sdf(int width, int height, const std::function<double(double, double)>& sdf) {
  Mask m(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      m.at(x, y) = clamp01(0.5 - sdf(x + 0.5, (y + 0.5) * kPixelAspect));
  return m;
}

}  // namespace artgen
