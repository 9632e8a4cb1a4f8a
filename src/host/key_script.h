// The key script language of the hosts: white-space separated tokens. "@T" sets the
// script clock to T seconds of virtual time; every key after it is pressed at the
// script clock, which then moves on by 0.05 s. "<Enter>", "<Esc>", "<Space>",
// "<Backspace>", "<Tab>", arrows, "<F1>".."<F12>" (and Home, End, PgUp, PgDn, Ins, Del)
// name keys, "<AltN>" types code N (1..255) as Alt + keypad digits; names may stand
// anywhere in a token and every other character is typed as itself (the script is
// UTF-8, typed as code page 437). A script holds at most kMaxKeyScriptBytes bytes and
// kMaxScriptKeys keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace host {

inline constexpr pc::time_ns kScriptKeyStep_ns = 50'000'000;
// A whole run of the demo takes a few dozen keys; these bounds keep a runaway script
// (a file given by mistake) from taking the host's memory.
inline constexpr size_t kMaxKeyScriptBytes = size_t{1} << 20;
inline constexpr size_t kMaxScriptKeys = 100'000;

struct ScriptKey {
  // kAltDigit and kAltRelease are no script's: a host keeps the steps of an Alt + digits
  // composition typed live with them, to replay it as it was typed.
  enum class Kind : uint8_t { kChar, kNamed, kAltCode, kAltDigit, kAltRelease };
  pc::time_ns time_ns = 0;
  Kind kind = Kind::kChar;
  // kChar: the CP437 character; kAltCode: the composed code; kAltDigit: the digit
  uint8_t code = 0;
  // kNamed: the key's name as the keyboard knows it ("Enter"); the parser's names live
  // for the whole run.
  std::string_view name;

  bool operator==(const ScriptKey&) const = default;
};

// Throws UsageError naming the faulty token.
std::vector<ScriptKey> parse_key_script(std::string_view script);

// Seconds of virtual time as written in a script or an option ("1.5"), in ns.
// Throws UsageError (with `what` in the message) unless it is a number >= 0.
pc::time_ns parse_seconds(std::string_view text, std::string_view what);

// Puts the key into the BIOS keyboard buffer (dropped when the buffer is full, as
// the BIOS does).
void press_key(const ScriptKey& key);

}  // namespace host
