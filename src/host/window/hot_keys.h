// The window's hot keys: which key and modifiers make each, what it does, and whether
// it still works once the program has ended. They never reach the program.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

#include "host/window/sdl_keys.h"

namespace host {

// What the hot keys act on: the window.
class HotKeyTarget {
 public:
  virtual void toggle_fullscreen() = 0;
  virtual void toggle_pause() = 0;
  virtual void screenshot_raw() = 0;    // at the VGA's own resolution
  virtual void screenshot_shown() = 0;  // as the window shows it
  virtual void toggle_recording() = 0;
  // The show's timeline: a jump replays the session silently up to its target.
  virtual void previous_scene() = 0;
  virtual void next_scene() = 0;
  virtual void back() = 0;     // 10 s
  virtual void forward() = 0;  // 10 s

 protected:
  ~HotKeyTarget() = default;
};

struct HotKey {
  SDL_Keycode key;
  uint16_t held;      // modifiers of which one must be held (SDL_Keymod bits), 0: none
  uint16_t not_held;  // modifiers none of which may be held
  KeyAction::Kind kind;
  void (HotKeyTarget::*act)();
  bool after_end;  // works while an ended program's last picture is held
};

// The hot key that a key pressed with `mods` held makes, or nullptr.
const HotKey* find_hot_key(SDL_Keycode key, uint16_t mods);

}  // namespace host
