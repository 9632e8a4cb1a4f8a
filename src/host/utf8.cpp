#include "host/utf8.h"

namespace host {

Utf8Char decode_utf8(std::string_view text, size_t pos) {
  if (pos >= text.size()) return {};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t ch = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, ch = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, ch = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, ch = lead & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (pos + length > text.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {};
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
  return {ch, length};
}

std::string encode_utf8(char32_t ch) {
  std::string bytes;
  const auto cont = [](char32_t bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
  if (ch < 0x80) {
    bytes += static_cast<char>(ch);
  } else if (ch < 0x800) {
    bytes += static_cast<char>(0xC0 | (ch >> 6));
    bytes += cont(ch);
  } else if (ch < 0x10000) {
    bytes += static_cast<char>(0xE0 | (ch >> 12));
    bytes += cont(ch >> 6);
    bytes += cont(ch);
  } else {
    bytes += static_cast<char>(0xF0 | (ch >> 18));
    bytes += cont(ch >> 12);
    bytes += cont(ch >> 6);
    bytes += cont(ch);
  }
  return bytes;
}

}  // namespace host
