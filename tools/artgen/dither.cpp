// The 8x8 Bayer matrix and a dithered index into a ramp.
#include "dither.h"

#include <cmath>

#include "dmath.h"

namespace artgen {

double bayer8(int x, int y) {
  static const int kMatrix[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // The + 0.5 centres each threshold, giving (k + 0.5)/64. The & 7 makes the matrix repeat every 8
  // pixels.
  return (kMatrix[y & 7][x & 7] + 0.5) / 64.0;
}

int ramp_index(double t, int levels, int x, int y) {
  const double scaled = clamp01(t) * (levels - 1);
  // Adding the threshold before flooring rounds up on a fraction of pixels equal to the fractional
  // part. For example, with 5 levels, t = 0.6 scales to 2.4, and about 40% of pixels get 3.
  int i = static_cast<int>(std::floor(scaled + bayer8(x, y)));
  return i < 0 ? 0 : (i > levels - 1 ? levels - 1 : i);
}

}  // namespace artgen
