// Reading PSF1 and PSF2 fonts, plain or gzip'd, with their Unicode tables.
#include "psf_font.h"

#include <zlib.h>

#include <cstdio>

namespace fontgen {

namespace {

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
  font.chars[glyph].push_back(ch);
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
  font.chars.assign(font.glyph_count, {});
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
  font.chars.assign(font.glyph_count, {});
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

}  // namespace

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

}  // namespace fontgen
