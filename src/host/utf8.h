// UTF-8: decoding text typed by the user (key scripts, window text input), encoding
// what the key scripts the host writes hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

struct Utf8Char {
  char32_t ch = 0;
  size_t length = 0;  // bytes used; 0 when the bytes at the position are not UTF-8
};

// The character starting at text[pos].
Utf8Char decode_utf8(std::string_view text, size_t pos);

// The UTF-8 bytes of a character (U+0000..U+10FFFF).
std::string encode_utf8(char32_t ch);

}  // namespace host
