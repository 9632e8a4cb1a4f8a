// Decoding UTF-8 text typed by the user (key scripts, window text input).
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

struct Utf8Char {
  char32_t ch = 0;
  size_t length = 0;  // bytes used; 0 when the bytes at the position are not UTF-8
};

// The character starting at text[pos].
Utf8Char decode_utf8(std::string_view text, size_t pos);

}  // namespace host
