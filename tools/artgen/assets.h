// What the picture makers share: the fonts and the working resolution.
#pragma once

#include <memory>

#include "text.h"

namespace artgen {

// Pictures are drawn at this multiple of 320x200 and averaged down.
constexpr int kSuper = 2;
constexpr int kWorkWidth = kScreenWidth * kSuper;
constexpr int kWorkHeight = kScreenHeight * kSuper;

struct Assets {
  std::unique_ptr<FontFace> bold;            // sans bold
  std::unique_ptr<FontFace> condensed_bold;  // sans condensed bold
  std::unique_ptr<FontFace> serif_italic;    // serif bold italic
  std::unique_ptr<FontFace> regular;         // sans book, for labels
};

}  // namespace artgen
