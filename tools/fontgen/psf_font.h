// PC screen fonts (PSF1 and PSF2, optionally gzip'd) with their Unicode tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fontgen {

struct ScreenFont {
  uint32_t glyph_count = 0;
  uint32_t bytes_per_glyph = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, uint32_t> glyph_of;     // first glyph listed for each character
  std::vector<std::vector<char32_t>> chars;  // each glyph's characters, in table order

  const uint8_t* glyph(uint32_t index) const {
    return &glyphs[static_cast<size_t>(index) * bytes_per_glyph];
  }
};

// Loads an 8-pixel-wide font of the given height; prints the reason and
// returns nothing when the file is missing, malformed or of another size.
std::optional<ScreenFont> load_font(const std::string& path, uint32_t height);

}  // namespace fontgen
