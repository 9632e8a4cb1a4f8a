// The table of the window's hot keys.
#include "host/window/hot_keys.h"

namespace host {

namespace {

using Kind = KeyAction::Kind;
using T = HotKeyTarget;

// The first row that matches a key wins (Ctrl+Alt+F5 is the raw screenshot). Ctrl+Pause
// is Break, and goes to the program.
// clang-format off
constexpr HotKey kHotKeys[] = {
  // key           held       not held   kind                    what it does            after end
  {SDLK_RETURN,    KMOD_ALT,  0,         Kind::kFullscreen,      &T::toggle_fullscreen,  true},
  {SDLK_KP_ENTER,  KMOD_ALT,  0,         Kind::kFullscreen,      &T::toggle_fullscreen,  true},
  {SDLK_F5,        KMOD_CTRL, 0,         Kind::kScreenshotRaw,   &T::screenshot_raw,     true},
  {SDLK_F5,        KMOD_ALT,  0,         Kind::kScreenshotShown, &T::screenshot_shown,   true},
  {SDLK_F7,        KMOD_CTRL, 0,         Kind::kRecord,          &T::toggle_recording,   false},
  {SDLK_PAUSE,     0,         KMOD_CTRL, Kind::kPause,           &T::toggle_pause,       false},
};
// clang-format on

}  // namespace

const HotKey* find_hot_key(SDL_Keycode key, uint16_t mods) {
  for (const HotKey& hot : kHotKeys) {
    if (hot.key != key) continue;
    if (hot.held != 0 && (mods & hot.held) == 0) continue;
    if ((mods & hot.not_held) != 0) continue;
    return &hot;
  }
  return nullptr;
}

}  // namespace host
