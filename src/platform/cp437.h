// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

char32_t cp437_to_unicode(uint8_t ch);
// CP437 bytes to UTF-8 text.
std::string cp437_to_utf8(std::string_view cp437);
// A Unicode character to its CP437 code, or 0 when the code page has none.
uint8_t unicode_to_cp437(char32_t ch);

}  // namespace pc
