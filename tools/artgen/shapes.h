// Signed-distance shapes in display space (y scaled by the pixel aspect, so a
// circle looks round on a 4:3 monitor) and masks made from them.
#pragma once

#include <functional>

#include "image.h"

namespace artgen {

double sd_circle(double x, double y, double cx, double cy, double r);
double sd_segment(double x, double y, double ax, double ay, double bx, double by);
double sd_box(double x, double y, double cx, double cy, double half_w, double half_h);

// Coverage of a shape given by its signed distance (negative inside), with the
// distance function taking display-space coordinates of each pixel centre.
Mask mask_from_sdf(int width, int height, const std::function<double(double, double)>& sdf);

}  // namespace artgen
