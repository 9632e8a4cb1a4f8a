#include "host/key_script.h"

#include <array>
#include <cctype>

#include "host/quoted_text.h"
#include "host/usage_error.h"
#include "host/utf8.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace host {

namespace {

constexpr pc::time_ns kMaxScriptTime_ns = 1'000'000 * 1'000'000'000LL;  // 10^6 s

constexpr std::array<std::string_view, 29> kKeyNames = {
    "Enter", "Esc",  "Space", "Backspace", "Tab",  "Up",  "Down", "Left",   "Right", "F1",
    "F2",    "F3",   "F4",    "F5",        "F6",   "F7",  "F8",   "F9",     "F10",   "F11",
    "F12",   "Home", "End",   "PgUp",      "PgDn", "Ins", "Del",  "Escape", "Return"};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The keyboard's name for a key written between angle brackets, or "" if unknown.
std::string_view canonical_key_name(std::string_view name) {
  for (const std::string_view known : kKeyNames) {
    if (!same_name(name, known)) continue;
    if (known == "Escape") return "Esc";
    if (known == "Return") return "Enter";
    return known;
  }
  return {};
}

// Script text as a message shows it: cut short when long, with control characters and
// bytes that are not UTF-8 as escapes.
std::string shown(std::string_view s) {
  constexpr size_t kShownBytes = 40;
  if (s.size() <= kShownBytes) return escaped_text(s);
  size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return escaped_text(s.substr(0, cut)) + "...";
}

std::string quoted(std::string_view s) {
  return "'" + shown(s) + "'";
}

// "<AltN>": the code N, or -1 when the name is not of that form.
int alt_code(std::string_view name, std::string_view token) {
  if (name.size() < 4 || !same_name(name.substr(0, 3), "Alt")) return -1;
  const std::string_view digits = name.substr(3);
  if (digits.size() > 3) throw UsageError("Alt code out of range 1..255 in " + quoted(token));
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 255) {
    throw UsageError("Alt code out of range 1..255 in " + quoted(token));
  }
  return value;
}

}  // namespace

pc::time_ns parse_seconds(std::string_view text, std::string_view what) {
  const auto bad = [&] { return UsageError("bad " + std::string(what) + " " + quoted(text)); };
  size_t i = 0;
  int64_t whole = 0;
  int whole_digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + (text[i] - '0');
    if (whole > kMaxScriptTime_ns / 1'000'000'000) throw bad();
    ++whole_digits;
    ++i;
  }
  int64_t fraction_ns = 0;
  int fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int64_t scale = 100'000'000;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      fraction_ns += (text[i] - '0') * scale;  // digits past the 9th add nothing
      scale /= 10;
      ++fraction_digits;
      ++i;
    }
  }
  if (i != text.size() || whole_digits + fraction_digits == 0) throw bad();
  return whole * 1'000'000'000 + fraction_ns;
}

std::vector<ScriptKey> parse_key_script(std::string_view script) {
  if (script.size() > kMaxKeyScriptBytes) {
    throw UsageError("key script longer than " + std::to_string(kMaxKeyScriptBytes) + " bytes");
  }
  std::vector<ScriptKey> keys;
  pc::time_ns clock_ns = 0;
  size_t pos = 0;
  while (pos < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[pos]))) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    const std::string_view token = script.substr(pos, end - pos);
    pos = end;

    if (token[0] == '@') {
      const pc::time_ns t = parse_seconds(token.substr(1), "time in key script");
      if (!keys.empty() && t < keys.back().time_ns) {
        throw UsageError("key script goes back in time at " + quoted(token));
      }
      clock_ns = t;
      continue;
    }

    const auto add = [&](ScriptKey key) {
      if (keys.size() == kMaxScriptKeys) {
        throw UsageError("key script has more than " + std::to_string(kMaxScriptKeys) + " keys");
      }
      key.time_ns = clock_ns;
      keys.push_back(std::move(key));
      clock_ns += kScriptKeyStep_ns;
    };
    size_t i = 0;
    while (i < token.size()) {
      if (token[i] == '<') {
        const size_t close = token.find('>', i + 1);
        const std::string_view name = close == std::string_view::npos
                                          ? std::string_view{}
                                          : token.substr(i + 1, close - i - 1);
        if (name.empty()) {
          // A lone '<' (or "<>") is typed as itself.
          add({.kind = ScriptKey::Kind::kChar, .code = '<'});
          ++i;
          continue;
        }
        if (const int code = alt_code(name, token); code > 0) {
          add({.kind = ScriptKey::Kind::kAltCode, .code = static_cast<uint8_t>(code)});
        } else if (const std::string_view known = canonical_key_name(name); !known.empty()) {
          add({.kind = ScriptKey::Kind::kNamed, .name = known});
        } else {
          throw UsageError("unknown key <" + shown(name) + "> in key script");
        }
        i = close + 1;
        continue;
      }
      const Utf8Char decoded = decode_utf8(token, i);
      if (decoded.length == 0) throw UsageError("bad UTF-8 in key script token " + quoted(token));
      const uint8_t ch =
          decoded.ch < 0x80 ? static_cast<uint8_t>(decoded.ch) : pc::unicode_to_cp437(decoded.ch);
      if (ch == 0 || decoded.ch < 0x20 || decoded.ch == 0x7F) {
        throw UsageError("no key types " + quoted(token.substr(i, decoded.length)) +
                         " in key script");
      }
      add({.kind = ScriptKey::Kind::kChar, .code = ch});
      i += decoded.length;
    }
  }
  return keys;
}

void press_key(const ScriptKey& key) {
  switch (key.kind) {
    case ScriptKey::Kind::kChar:
      pc::push_char(key.code);
      break;
    case ScriptKey::Kind::kNamed:
      pc::push_named_key(key.name);
      break;
    case ScriptKey::Kind::kAltCode:
      pc::push_alt_code(key.code);
      break;
    case ScriptKey::Kind::kAltDigit:
      pc::alt_keypad_digit(key.code);
      break;
    case ScriptKey::Kind::kAltRelease:
      pc::alt_released();
      break;
  }
}

}  // namespace host
