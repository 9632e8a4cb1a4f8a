// The house style of the group's cards (opening cards and credits): riveted
// steel plates under a spotlight, gold lettering, a valve-wheel emblem.
#pragma once

#include <cstdint>

#include "assets.h"
#include "image.h"
#include "lettering.h"

namespace artgen {

// Background at working resolution; the spot is in screen pixels.
RgbImage riveted_plates(double spot_x, double spot_y, double spot_radius, uint32_t seed);

BevelStyle gold_lettering();
BevelStyle steel_lettering();

// The group's emblem: a valve handwheel, centred at (cx, cy) screen pixels.
Mask valve_wheel(double cx, double cy, double radius);

// Text layout in screen units, converted to working pixels.
TextLayout screen_layout(double size, double cx, double cy);

// Draws a line of lettering; returns nothing, composites in place.
void letter_line(RgbImage& canvas, const FontFace& font, const char* text, const TextLayout& layout,
                 const BevelStyle& style);

}  // namespace artgen
