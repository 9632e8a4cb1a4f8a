// Build-time converter: reads two PC screen fonts (PSF1 or PSF2, optionally gzip'd)
// with their Unicode tables and writes the ROM fonts of code page 437 as C++ source.
//
//   irv_fontgen FONT_8x8.psf.gz FONT_8x16.psf.gz OUTPUT.cpp
//
// For each code 0..255 the glyph is the one whose Unicode list holds the code page's
// character for that code (or a close equivalent); a character one font lacks is taken
// from the other font, resampled to its height, with a note. Code 0 is blank.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct ScreenFont {
  uint32_t glyph_count = 0;
  uint32_t bytes_per_glyph = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, uint32_t> glyph_of;  // first glyph listed for each character
};

std::optional<std::vector<uint8_t>> read_gzip_or_plain(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed) return std::nullopt;
  return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

void add_mapping(ScreenFont& font, char32_t ch, uint32_t glyph) {
  font.glyph_of.emplace(ch, glyph);
}

bool parse_psf1(const std::vector<uint8_t>& d, ScreenFont& font, std::string& error) {
  constexpr uint8_t kMode512 = 0x01;
  constexpr uint8_t kModeHasTable = 0x02;
  constexpr uint8_t kModeHasSequences = 0x04;
  const uint8_t mode = d[2];
  font.glyph_count = (mode & kMode512) ? 512 : 256;
  font.height = d[3];
  font.width = 8;
  font.bytes_per_glyph = font.height;
  const size_t glyph_bytes = static_cast<size_t>(font.glyph_count) * font.bytes_per_glyph;
  if (d.size() < 4 + glyph_bytes) {
    error = "truncated glyph data";
    return false;
  }
  font.glyphs.assign(d.begin() + 4, d.begin() + 4 + static_cast<std::ptrdiff_t>(glyph_bytes));
  if (!(mode & (kModeHasTable | kModeHasSequences))) {
    error = "no Unicode table";
    return false;
  }
  size_t at = 4 + glyph_bytes;
  for (uint32_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > d.size()) {
        error = "truncated Unicode table";
        return false;
      }
      const uint16_t value = static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) in_sequence = true;
      if (!in_sequence) add_mapping(font, value, glyph);
    }
  }
  return true;
}

bool parse_psf2(const std::vector<uint8_t>& d, ScreenFont& font, std::string& error) {
  constexpr uint32_t kFlagHasTable = 0x01;
  if (d.size() < 32) {
    error = "truncated header";
    return false;
  }
  const uint32_t header_size = le32(d, 8);
  const uint32_t flags = le32(d, 12);
  font.glyph_count = le32(d, 16);
  font.bytes_per_glyph = le32(d, 20);
  font.height = le32(d, 24);
  font.width = le32(d, 28);
  const size_t glyph_bytes = static_cast<size_t>(font.glyph_count) * font.bytes_per_glyph;
  if (d.size() < header_size + glyph_bytes) {
    error = "truncated glyph data";
    return false;
  }
  font.glyphs.assign(d.begin() + header_size,
                     d.begin() + static_cast<std::ptrdiff_t>(header_size + glyph_bytes));
  if (!(flags & kFlagHasTable)) {
    error = "no Unicode table";
    return false;
  }
  size_t at = header_size + glyph_bytes;
  for (uint32_t glyph = 0; glyph < font.glyph_count && at < d.size(); ++glyph) {
    bool in_sequence = false;
    while (at < d.size() && d[at] != 0xFF) {
      if (d[at] == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      // One UTF-8 character.
      const uint8_t lead = d[at];
      int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      char32_t ch = extra == 0 ? lead : (lead & (0x3F >> extra));
      ++at;
      for (; extra > 0 && at < d.size(); --extra) ch = (ch << 6) | (d[at++] & 0x3F);
      if (!in_sequence) add_mapping(font, ch, glyph);
    }
    ++at;  // the 0xFF that ends this glyph's list
  }
  return true;
}

std::optional<ScreenFont> load_font(const std::string& path, uint32_t height) {
  const auto data = read_gzip_or_plain(path);
  if (!data) {
    std::fprintf(stderr, "irv_fontgen: cannot read %s\n", path.c_str());
    return std::nullopt;
  }
  ScreenFont font;
  std::string error;
  bool ok = false;
  if (data->size() >= 4 && (*data)[0] == 0x36 && (*data)[1] == 0x04) {
    ok = parse_psf1(*data, font, error);
  } else if (data->size() >= 4 && le32(*data, 0) == 0x864AB572u) {
    ok = parse_psf2(*data, font, error);
  } else {
    error = "not a PSF font";
  }
  if (ok && (font.width != 8 || font.height != height || font.bytes_per_glyph != height)) {
    error = "expected an 8x" + std::to_string(height) + " font";
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "irv_fontgen: %s: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  return font;
}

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

const uint8_t* find_glyph(const ScreenFont& font, char32_t ch) {
  auto found = font.glyph_of.find(ch);
  for (const Alternative& alt : kAlternatives) {
    if (found != font.glyph_of.end()) break;
    if (alt.wanted == ch) found = font.glyph_of.find(alt.instead);
  }
  if (found == font.glyph_of.end()) return nullptr;
  return &font.glyphs[static_cast<size_t>(found->second) * font.bytes_per_glyph];
}

// Resamples a glyph of the other height: 8 rows doubled to 16, or 16 rows merged in pairs.
void resample(const uint8_t* from, uint32_t from_height, uint8_t* to, uint32_t to_height) {
  for (uint32_t row = 0; row < to_height; ++row) {
    if (from_height < to_height) {
      to[row] = from[row * from_height / to_height];
    } else {
      to[row] = static_cast<uint8_t>(from[2 * row] | from[2 * row + 1]);
    }
  }
}

// The 256 code page 437 glyphs of `font`, `height` bytes each. A character the font
// lacks is drawn from the other font, resampled; failing that, it stays blank.
std::vector<uint8_t> to_code_page(const ScreenFont& font, const ScreenFont& other,
                                  const std::string& name) {
  const uint32_t height = font.height;
  std::vector<uint8_t> out(256 * height, 0);
  for (int code = 1; code < 256; ++code) {
    const char32_t ch = pc::cp437_to_unicode(static_cast<uint8_t>(code));
    uint8_t* dst = &out[code * height];
    if (const uint8_t* glyph = find_glyph(font, ch)) {
      for (uint32_t row = 0; row < height; ++row) dst[row] = glyph[row];
    } else if (const uint8_t* substitute = find_glyph(other, ch)) {
      resample(substitute, other.height, dst, height);
      std::printf(
          "irv_fontgen: note: %s has no glyph for code %d (U+%04X); resampled from the 8x%u font\n",
          name.c_str(), code, static_cast<unsigned>(ch), other.height);
    } else {
      std::printf("irv_fontgen: note: no glyph for code %d (U+%04X); it stays blank\n", code,
                  static_cast<unsigned>(ch));
    }
  }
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
  const auto font8 = load_font(path8, 8);
  const auto font16 = load_font(path16, 16);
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
