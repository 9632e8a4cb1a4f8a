// Operations on coverage masks: distance fields, blur, shift, union.
#pragma once

#include "image.h"

namespace artgen {

// Signed distance to the mask's edge in pixels: positive inside, negative outside.
Mask signed_distance(const Mask& cover);

// Approximately Gaussian blur (three box passes of the given radius).
Mask blur(const Mask& m, int radius);

Mask shifted(const Mask& m, int dx, int dy);

// Pixelwise maximum of two masks of the same size.
Mask mask_union(const Mask& a, const Mask& b);

}  // namespace artgen
