// The table of the window's hot keys.
#include "host/window/hot_keys.h"

namespace host {

namespace {

using Kind = KeyAction::Kind;
using T = HotKeyTarget;

// The first row that matches a key wins (Ctrl+Alt+F5 is the raw screenshot). Ctrl+Pause
// is Break, and goes to the program. The jumps work at the end too: a jump back from
// the held last picture plays on from there, and one forward goes nowhere (it does not
// close the window as other keys do).
// clang-format off
constexpr HotKey kHotKeys[] = {
  // key           held       not held   kind                    what it does            after end
  {SDLK_RETURN,    KMOD_ALT,  0,         Kind::kFullscreen,      &T::toggle_fullscreen,  true},
  {SDLK_KP_ENTER,  KMOD_ALT,  0,         Kind::kFullscreen,      &T::toggle_fullscreen,  true},
  {SDLK_F5,        KMOD_CTRL, 0,         Kind::kScreenshotRaw,   &T::screenshot_raw,     true},
  {SDLK_F5,        KMOD_ALT,  0,         Kind::kScreenshotShown, &T::screenshot_shown,   true},
  {SDLK_F7,        KMOD_CTRL, 0,         Kind::kRecord,          &T::toggle_recording,   false},
  {SDLK_PAUSE,     0,         KMOD_CTRL, Kind::kPause,           &T::toggle_pause,       false},
  {SDLK_LEFT,      KMOD_CTRL, 0,         Kind::kPreviousScene,   &T::previous_scene,     true},
  {SDLK_RIGHT,     KMOD_CTRL, 0,         Kind::kNextScene,       &T::next_scene,         true},
  {SDLK_LEFTBRACKET,  KMOD_CTRL, 0,      Kind::kBack,            &T::back,               true},
  {SDLK_RIGHTBRACKET, KMOD_CTRL, 0,      Kind::kForward,         &T::forward,            true},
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
