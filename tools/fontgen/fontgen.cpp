// Build-time converter: reads two PC screen fonts (PSF1 or PSF2, optionally gzip'd)
// with their Unicode tables and writes the ROM fonts of code page 437 as C++ source.
//
//   irv_fontgen FONT_8x8.psf.gz FONT_8x16.psf.gz OUTPUT.cpp
//
// Every code gets a glyph of its own, as on a VGA card. A console font often draws
// several characters with one glyph (the double box lines with the single ones, the
// pointer triangles with the arrows); a code takes the font's glyph only when its
// character is the first of the code page's characters listed for that glyph.
// Otherwise, in this order: a box-drawing character (0xB3..0xDA), a pointer
// triangle or the dark shade is drawn by rule; a character the other font has is
// taken from it, resampled to this height; the no-break space (0xFF) is blank as
// the space is. Each of these is reported in a note. Code 0 is blank.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drawn_glyphs.h"
#include "platform/cp437.h"
#include "psf_font.h"
#include "resample.h"

namespace {

using fontgen::Glyph;
using fontgen::ScreenFont;

constexpr uint8_t kLightShade = 0xB0;
constexpr uint8_t kDarkShade = 0xB2;
constexpr uint8_t kNoBreakSpace = 0xFF;
constexpr char32_t kSingleHorizontal = 0x2500;
constexpr char32_t kSingleVertical = 0x2502;
constexpr int kFirstGreek = 0xE0;
constexpr int kLastGreek = 0xEF;

// Other characters a font may draw a code page character as.
struct Alternative {
  char32_t wanted;
  char32_t instead;
};
constexpr Alternative kAlternatives[] = {
    {0x25BA, 0x25B6}, {0x25BA, 0x25B8}, {0x25C4, 0x25C0}, {0x25C4, 0x25C2},
    {0x2219, 0x00B7}, {0x00DF, 0x03B2}, {0x00B5, 0x03BC}, {0x03A9, 0x2126},
    {0x03A3, 0x2211}, {0x2022, 0x25CF}, {0x25A0, 0x25AE},
};

bool in_code_page(char32_t ch) {
  return ch == 0x0020 || pc::unicode_to_cp437(ch) != 0;
}

// The glyph `font` has for code page character `ch` and for no code page
// character listed before it; nothing when the font lacks one of its own.
std::optional<Glyph> own_glyph(const ScreenFont& font, char32_t ch) {
  auto found = font.glyph_of.find(ch);
  for (const Alternative& alt : kAlternatives) {
    if (found != font.glyph_of.end()) break;
    if (alt.wanted == ch) found = font.glyph_of.find(alt.instead);
  }
  if (found == font.glyph_of.end()) return std::nullopt;
  for (const char32_t listed : font.chars[found->second]) {
    if (listed == ch || listed == found->first) break;
    if (in_code_page(listed)) return std::nullopt;  // that character's glyph
  }
  const uint8_t* rows = font.glyph(found->second);
  return Glyph(rows, rows + font.height);
}

// The codes a font lacks or draws wrongly, by what was done, for one note each.
class Notes {
 public:
  explicit Notes(std::string font_name) : font_name_(std::move(font_name)) {}
  ~Notes() {
    for (const auto& [what, codes] : codes_) {
      std::printf("irv_fontgen: note: %s, codes", font_name_.c_str());
      for (const int code : codes) std::printf(" %d", code);
      std::printf(": %s\n", what.c_str());
    }
  }
  void add(int code, const std::string& what) { codes_[what].push_back(code); }

 private:
  std::string font_name_;
  std::map<std::string, std::vector<int>> codes_;
};

int pixels_apart(const Glyph& a, const Glyph& b) {
  int apart = 0;
  for (size_t r = 0; r < a.size(); ++r) apart += std::popcount(static_cast<unsigned>(a[r] ^ b[r]));
  return apart;
}

bool is_blank(const Glyph& g) {
  return std::all_of(g.begin(), g.end(), [](uint8_t row) { return row == 0; });
}

// A font sometimes draws a character with a copy of another one's glyph. Of two
// codes with the same glyph, the one whose glyph in the other font looks less
// like it loses it. If that happens within the Greek letters (0xE0..0xEF), the
// font's whole set of them is taken as garbled and none of it is used.
void drop_copies(std::vector<std::optional<Glyph>>& own, const ScreenFont& other, int height,
                 Notes& notes) {
  auto other_glyph = [&](int code) {
    const auto g = own_glyph(other, pc::cp437_to_unicode(static_cast<uint8_t>(code)));
    return g ? std::optional<Glyph>(fontgen::resample(*g, height)) : std::nullopt;
  };
  bool greek_garbled = false;
  for (int a = 1; a < 256; ++a) {
    for (int b = a + 1; b < 256 && own[a]; ++b) {
      if (!own[b] || *own[b] != *own[a] || is_blank(*own[a])) continue;
      const auto in_a = other_glyph(a);
      const auto in_b = other_glyph(b);
      const bool drop_a =
          in_a && (!in_b || pixels_apart(*in_a, *own[a]) > pixels_apart(*in_b, *own[b]));
      const int dropped = drop_a ? a : b;
      notes.add(dropped, "a copy of code " + std::to_string(drop_a ? b : a) + "'s glyph, not used");
      own[dropped].reset();
      greek_garbled = greek_garbled || (dropped >= kFirstGreek && dropped <= kLastGreek);
    }
  }
  if (!greek_garbled) return;
  for (int code = kFirstGreek; code <= kLastGreek; ++code) {
    if (own[code] && other_glyph(code)) {
      own[code].reset();
      notes.add(code, "among garbled Greek letters, not used");
    }
  }
}

// The 256 code page 437 glyphs of `font`, `height` bytes each.
std::vector<uint8_t> to_code_page(const ScreenFont& font, const ScreenFont& other,
                                  const std::string& name) {
  const int height = static_cast<int>(font.height);
  const auto horizontal = own_glyph(font, kSingleHorizontal);
  const auto vertical = own_glyph(font, kSingleVertical);
  const auto strokes =
      horizontal && vertical ? fontgen::find_box_strokes(*horizontal, *vertical) : std::nullopt;
  Notes notes(name);
  std::vector<std::optional<Glyph>> own(256);
  for (int code = 1; code < 256; ++code)
    own[code] = own_glyph(font, pc::cp437_to_unicode(static_cast<uint8_t>(code)));
  drop_copies(own, other, height, notes);

  std::vector<Glyph> glyphs(256, Glyph(static_cast<size_t>(height), 0));
  for (int code = 1; code < 256; ++code) {
    const uint8_t c = static_cast<uint8_t>(code);
    const char32_t ch = pc::cp437_to_unicode(c);
    if (own[c]) {
      glyphs[c] = *own[c];
    } else if (fontgen::is_box_drawing(c) && strokes) {
      glyphs[c] = fontgen::draw_box(c, height, *strokes);
      notes.add(code, "drawn by rule");
    } else if (fontgen::is_pointer(c)) {
      glyphs[c] = fontgen::draw_pointer(c, height);
      notes.add(code, "drawn by rule");
    } else if (c == kDarkShade && own[kLightShade]) {
      glyphs[c] = fontgen::dark_shade_from_light(glyphs[kLightShade]);
      notes.add(code, "the light shade inverted");
    } else if (auto substitute = own_glyph(other, ch)) {
      glyphs[c] = fontgen::resample(*substitute, height);
      notes.add(code, "resampled from the 8x" + std::to_string(other.height) + " font");
    } else if (c == kNoBreakSpace) {
      notes.add(code, "blank like the space");
    } else {
      std::printf("irv_fontgen: warning: no glyph for code %d (U+%04X); it stays blank\n", code,
                  static_cast<unsigned>(ch));
    }
  }
  std::vector<uint8_t> out;
  for (const Glyph& g : glyphs) out.insert(out.end(), g.begin(), g.end());
  return out;
}

void write_array(std::ostream& out, const char* name, const std::vector<uint8_t>& bytes,
                 uint32_t height) {
  out << "extern const uint8_t " << name << "[256 * " << height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    ";
    for (uint32_t row = 0; row < height; ++row) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X,", bytes[code * height + row]);
      out << text;
    }
    out << "  // " << code << "\n";
  }
  out << "};\n";
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: irv_fontgen FONT_8x8.psf[.gz] FONT_8x16.psf[.gz] OUTPUT.cpp\n");
    return 2;
  }
  const std::string path8 = argv[1];
  const std::string path16 = argv[2];
  const auto font8 = fontgen::load_font(path8, 8);
  const auto font16 = fontgen::load_font(path16, 16);
  if (!font8 || !font16) return 1;

  std::ostringstream out;
  out << "// Generated at build time by irv_fontgen from " << base_name(path8) << " and "
      << base_name(path16) << ". Do not edit.\n"
      << "#include \"platform/fonts.h\"\n\n"
      << "namespace pc::fonts {\n\n";
  write_array(out, "kFont8x8", to_code_page(*font8, *font16, base_name(path8)), 8);
  out << "\n";
  write_array(out, "kFont8x16", to_code_page(*font16, *font8, base_name(path16)), 16);
  out << "\n}  // namespace pc::fonts\n";

  // Write only when the text changed, so dependants do not rebuild needlessly.
  const std::string text = out.str();
  {
    std::ifstream old(argv[3], std::ios::binary);
    std::ostringstream existing;
    existing << old.rdbuf();
    if (old && existing.str() == text) return 0;
  }
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) {
    std::fprintf(stderr, "irv_fontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
