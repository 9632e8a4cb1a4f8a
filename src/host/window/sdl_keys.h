// Keys of the window into the BIOS keyboard buffer: typed text as code page 437,
// named keys with their BIOS codes, Alt + keypad digits (or top-row digits) composing
// a code, Ctrl + letter as control codes; and the window's own hot keys.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/key_script.h"

namespace host {

struct KeyAction {
  enum class Kind {
    kNone,
    kChar,        // a CP437 character (code)
    kNamed,       // a key by name
    kAltDigit,    // one digit of an Alt composition (code 0..9)
    kAltRelease,  // Alt let go: the composed code goes into the buffer
    kFullscreen,
    kScreenshotRaw,
    kScreenshotShown,
    kRecord,
    kPause,
    kPreviousScene,
    kNextScene,
    kBack,     // 10 s back
    kForward,  // 10 s forward
  };
  Kind kind = Kind::kNone;
  uint8_t code = 0;
  std::string_view name;

  bool operator==(const KeyAction&) const = default;
};

// A key pressed (or repeated) with the modifiers held (SDL_Keymod bits).
KeyAction map_key_down(SDL_Keycode key, uint16_t mods);
// A key let go.
KeyAction map_key_up(SDL_Keycode key, uint16_t mods);
// Text typed: the CP437 characters, or nothing while Alt composes (alt_held) and for
// characters code page 437 does not have.
std::vector<uint8_t> map_text(std::string_view utf8, bool alt_held);

// Whether the key is a modifier (Alt, Ctrl, Shift, the system key), left or right.
bool is_modifier(SDL_Keycode key);

// Puts a key action of the first five kinds into the BIOS buffer.
void apply_key(const KeyAction& action);

// A key action of the first five kinds as the key a session replays, pressed at
// time_ns; nothing for the others.
std::optional<ScriptKey> session_key(const KeyAction& action, pc::time_ns time_ns);

}  // namespace host
