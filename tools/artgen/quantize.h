// Reduces a true-colour 320x200 image to palette entries [first, first + count)
// of a picture: median cut, refined by k-means, then serpentine error diffusion.
#pragma once

#include "image.h"

namespace artgen {

struct QuantizeOptions {
  int first = 1;         // first palette entry to fill
  int count = 255;       // entries to fill
  double dither = 0.85;  // share of the error passed on (0 = none)
};

void quantize(const RgbImage& image, const QuantizeOptions& options, Picture& out);

// Maps an image onto palette entries [first, first + count) already set in out.
void dither_to_palette(const RgbImage& image, int first, int count, double dither, Picture& out);

}  // namespace artgen
