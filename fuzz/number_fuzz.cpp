// Fuzzes the number reader of the setup prompts (one typed word): it takes what the C
// library's strtoull takes from the same digits, within a signed 32-bit range, and
// nothing else.
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace {

// The value a word stands for by the reader's grammar, or false.
bool ReferenceValue(std::string_view word, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int base = 10;
  if (i < word.size() && word[i] == '$') {
    base = 16;
    ++i;
  }
  const std::string digits(word.substr(i));
  if (digits.empty()) return false;
  for (const char c : digits) {
    const bool ok =
        base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  errno = 0;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
  if (errno == ERANGE || magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  int32_t value = 0;
  const bool taken = pc::parse_number(word, value);
  int64_t expected = 0;
  const bool valid = ReferenceValue(word, expected);
  if (taken != valid || (taken && value != expected)) std::abort();
  return 0;
}
