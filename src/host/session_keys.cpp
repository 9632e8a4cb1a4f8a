/*
 * SessionKeys keeps two time-ordered lists, the script's keys and the keys typed live. A jump back
 * trims the live list with drop_live_from, and all() merges both lists into one time order.
 * key_script_text turns such a merged list into key-script lines: char_token maps each CP437 byte
 * to a token, and the digits of an Alt composition collapse into a single <AltN> at the moment Alt
 * is released.
 */
#include "host/session_keys.h"

#include <algorithm>
#include <cstdio>

#include "host/utf8.h"
#include "platform/cp437.h"

namespace host {

std::optional<pc::time_ns> SessionKeys::drop_live_from(pc::time_ns time_ns) {
  std::optional<pc::time_ns> first;
  for (const ScriptKey& key : live_) {
    // This finds the earliest time among the keys about to be dropped; the loop takes the minimum
    // and does not rely on live_ being sorted.
    if (key.time_ns >= time_ns && (!first || key.time_ns < *first)) first = key.time_ns;
  }
  std::erase_if(live_, [&](const ScriptKey& key) { return key.time_ns >= time_ns; });
  return first;
}

std::vector<ScriptKey> SessionKeys::all() const {
  std::vector<ScriptKey> keys;
  keys.reserve(script_.size() + live_.size());
  // std::merge needs both inputs sorted by time, and it is stable. When two keys have the same
  // time, the one from the first range (live_) comes out first.
  std::merge(live_.begin(), live_.end(), script_.begin(), script_.end(), std::back_inserter(keys),
             [](const ScriptKey& a, const ScriptKey& b) { return a.time_ns < b.time_ns; });
  return keys;
}

namespace {

constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;

std::string alt_token(unsigned code) {
  return "<Alt" + std::to_string(code) + ">";
}

// The token that types CP437 character `ch` as the program reads it.
std::string char_token(uint8_t ch) {
  switch (ch) {
    case ' ':
      return "<Space>";
    case kBackspace:
      return "<Backspace>";
    case kTab:
      return "<Tab>";
    case kEnter:
      return "<Enter>";
    case kEsc:
      return "<Esc>";
    case '@':  // a token starting with it sets the time
      return alt_token(ch);
    default:
      break;
  }
  // Printable ASCII other than the blank is written as the character itself.
  if (ch > ' ' && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  if (ch >= 0x80) {
    const char32_t unicode = pc::cp437_to_unicode(ch);
    // A character is written as UTF-8 only when its Unicode form maps back to the same byte, so a
    // replay reads that exact byte. Any other byte falls through to an Alt code.
    if (unicode >= 0x80 && pc::unicode_to_cp437(unicode) == ch) return encode_utf8(unicode);
  }
  // Control codes (Ctrl + letter) and the rest: the same code through Alt + digits.
  return alt_token(ch);
}

}  // namespace

std::string key_script_text(const std::vector<ScriptKey>& keys) {
  std::string text;
  bool composing = false;
  uint8_t composed = 0;  // as the keyboard keeps it: one byte
  for (const ScriptKey& key : keys) {
    std::string token;
    switch (key.kind) {
      case ScriptKey::Kind::kChar:
        token = char_token(key.code);
        break;
      case ScriptKey::Kind::kNamed:
        token = "<" + std::string(key.name) + ">";
        break;
      case ScriptKey::Kind::kAltCode:
        token = alt_token(key.code);
        break;
      case ScriptKey::Kind::kAltDigit:
        composing = true;
        // The composed value wraps as one byte. For example, the digits 2, 6, 5 give 26 * 10 + 5 =
        // 265, which is kept as 9.
        composed = static_cast<uint8_t>(composed * 10 + key.code);
        break;
      case ScriptKey::Kind::kAltRelease:
        // Digit keys produce no token of their own. A release after no digits, or after digits
        // that compose to 0, writes nothing at all.
        if (composing && composed != 0) token = alt_token(composed);
        composing = false;
        composed = 0;
        break;
    }
    if (token.empty()) continue;
    char time[40];
    // The time is written as whole seconds followed by nine digits of nanoseconds. For example,
    // 12345678901 ns becomes "@12.345678901".
    std::snprintf(time, sizeof time, "@%lld.%09lld ",
                  static_cast<long long>(key.time_ns / 1'000'000'000),
                  static_cast<long long>(key.time_ns % 1'000'000'000));
    text += time + token + "\n";
  }
  return text;
}

}  // namespace host
