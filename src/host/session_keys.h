// The keys of a session that a person types into: the script's keys and those typed
// live, with their virtual times, so that the session can be replayed from power-on
// (a jump back) or written as a key script (--record-keys) that --keys-file replays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"

namespace host {

class SessionKeys {
 public:
  SessionKeys() = default;
  explicit SessionKeys(std::vector<ScriptKey> script) : script_(std::move(script)) {}

  // A key typed live, at its virtual time (never before the last one).
  void add_live(const ScriptKey& key) { live_.push_back(key); }
  // A jump back to time_ns: the keys typed live from then on were never typed. When the
  // first of them was typed, if there were any.
  std::optional<pc::time_ns> drop_live_from(pc::time_ns time_ns);
  // Every key in time order; at the same time a key typed live comes before a script's
  // (the window types them at the retrace, before the host's own events).
  std::vector<ScriptKey> all() const;
  bool has_live() const { return !live_.empty(); }

 private:
  std::vector<ScriptKey> script_;
  std::vector<ScriptKey> live_;
};

// `keys` as a key script that replays them exactly, one key a line with its time to the
// nanosecond ("@12.345678901 <Enter>"). Characters a token cannot hold (a blank, '@' at a
// token's start, control codes) are written as what the program reads the same way
// (<Space>, <Alt64>, <Backspace>, <Alt3>); a composition typed live is written as
// <AltN> at the time Alt was let go, when its code reached the keyboard buffer.
std::string key_script_text(const std::vector<ScriptKey>& keys);

}  // namespace host
