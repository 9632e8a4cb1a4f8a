// Quoting and escaping text for messages: control characters and broken UTF-8 as escapes.
#include "host/quoted_text.h"

#include "host/utf8.h"

namespace host {

namespace {

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

void append_hex_escape(std::string& out, unsigned char byte) {
  constexpr const char* kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "'";
  out += escaped_text(text);
  out += '\'';
  return out;
}

std::string escaped_text(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Char c = decode_utf8(text, pos);
    if (c.length == 0) {
      append_hex_escape(out, static_cast<unsigned char>(text[pos]));
      ++pos;
      continue;
    }
    if (c.ch == '\\') {
      out += "\\\\";
    } else if (c.ch == '\n') {
      out += "\\n";
    } else if (c.ch == '\t') {
      out += "\\t";
    } else if (c.ch == '\r') {
      out += "\\r";
    } else if (c.ch < 0x20 || c.ch == kDelete || (c.ch >= kFirstC1 && c.ch <= kLastC1)) {
      for (size_t i = 0; i < c.length; ++i) {
        append_hex_escape(out, static_cast<unsigned char>(text[pos + i]));
      }
    } else {
      out.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return out;
}

}  // namespace host
