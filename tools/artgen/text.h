// Lettering with FreeType: renders a line of text into a coverage mask.
#pragma once

#include <string>

#include "image.h"

namespace artgen {

struct TextLayout {
  double size = 40;  // em height in working pixels, as seen on a 4:3 monitor
  double cx = 160;   // centre of the inked box, working pixels
  double cy = 100;
  double tracking = 0;           // extra advance between letters, working pixels
  double shear = 0;              // italic slant (x shift per unit of height)
  double stretch_x = 1;          // horizontal scale
  double aspect = kPixelAspect;  // vertical squash so letters look right on 4:3
};

// The inked box of rendered text, in mask pixels.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive-exclusive
};

class FontFace {
 public:
  explicit FontFace(const std::string& path);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Coverage (0..1) of the text in a width x height mask, centred as layout says.
  Mask render(const std::string& text, const TextLayout& layout, int width, int height,
              InkBox* box = nullptr) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace artgen
