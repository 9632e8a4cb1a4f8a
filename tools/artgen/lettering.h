// Bevelled, outlined, shadowed lettering composited onto a true-colour canvas.
#pragma once

#include <vector>

#include "image.h"

namespace artgen {

struct BevelStyle {
  // Face: colour by height within the lettering's box (0 top, 1 bottom).
  std::vector<GradientStop> face;
  double bevel = 6;     // bevel width, working pixels
  bool rounded = true;  // rounded (pillow) or straight (chisel) bevel
  double relief = 0.8;  // slope of the bevel (1 = 45 degrees)
  // Light from upper left, towards the viewer.
  double light_x = -0.55, light_y = -0.65, light_z = 0.55;
  double ambient = 0.45, diffuse = 0.75, specular = 0.6;
  int shininess = 12;
  // Rim around the letters, with its own slight relief.
  double outline = 3;
  Rgb outline_colour{0.05, 0.03, 0.08};
  Rgb outline_light{0.35, 0.3, 0.45};
  // Soft drop shadow.
  int shadow_dx = 6, shadow_dy = 7, shadow_blur = 4;
  double shadow_strength = 0.7;
  // Glow behind everything.
  Rgb glow_colour{0, 0, 0};
  int glow_blur = 10;
  double glow_strength = 0;
};

// Draws the letters of cover onto canvas (same size). top and bottom give the
// rows the face gradient runs over.
void draw_lettering(RgbImage& canvas, const Mask& cover, const BevelStyle& style, double top,
                    double bottom);

}  // namespace artgen
