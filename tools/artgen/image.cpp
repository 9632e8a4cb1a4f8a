// Colours and images: luminance, gradients, downsampling, masks and 6-bit colours.
#include "image.h"

#include <cmath>

#include "dmath.h"

namespace artgen {

double luminance(Rgb c) {
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Stops must be non-empty and sorted by `at`; t outside their range takes the end colour. With
// stops at 0 and 0.5, t = 0.25 gives f = 0.5. For duplicate positions, span is zero and the later
// colour wins.
Rgb gradient(const std::vector<GradientStop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const double span = stops[i].at - stops[i - 1].at;
      const double f = span > 0 ? (t - stops[i - 1].at) / span : 1.0;
      return mix(stops[i - 1].colour, stops[i].colour, f);
    }
  }
  return stops.back().colour;
}

// Output size is truncated, so leftover edge pixels are dropped: a width of 1283 with factor 4
// gives 320.
RgbImage downsample(const RgbImage& src, int factor) {
  RgbImage out(src.width / factor, src.height / factor);
  const double scale = 1.0 / static_cast<double>(factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      Rgb sum;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) sum = sum + src.at(x * factor + i, y * factor + j);
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

// Out-of-range coordinates read the nearest edge, so x = -1 reads column 0.
double Mask::get(int x, int y) const {
  x = x < 0 ? 0 : (x >= width ? width - 1 : x);
  y = y < 0 ? 0 : (y >= height ? height - 1 : y);
  return at(x, y);
}

// Each channel is clamped to [0, 1] and scaled to 0..63, so 1.0 becomes 63.
Colour6 to_colour6(Rgb c) {
  auto q = [](double v) { return static_cast<uint8_t>(round_to_int(clamp01(v) * 63.0)); };
  return {q(c.r), q(c.g), q(c.b)};
}

Rgb from_colour6(Colour6 c) {
  return {c.r / 63.0, c.g / 63.0, c.b / 63.0};
}

// Entry n occupies palette bytes 3n..3n+2, so index must lie in 0..255.
void Picture::set_entry(int index, Colour6 c) {
  palette[static_cast<size_t>(index) * 3] = c.r;
  palette[static_cast<size_t>(index) * 3 + 1] = c.g;
  palette[static_cast<size_t>(index) * 3 + 2] = c.b;
}

Colour6 Picture::entry(int index) const {
  return {palette[static_cast<size_t>(index) * 3], palette[static_cast<size_t>(index) * 3 + 1],
          palette[static_cast<size_t>(index) * 3 + 2]};
}

}  // namespace artgen
