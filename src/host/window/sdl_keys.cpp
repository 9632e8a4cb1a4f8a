#include "host/window/sdl_keys.h"

#include "host/utf8.h"
#include "host/window/hot_keys.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace host {

namespace {

using Kind = KeyAction::Kind;

KeyAction named(std::string_view name) {
  return {Kind::kNamed, 0, name};
}

// Keypad keys with Num Lock off act as the cursor keys printed on them.
std::string_view keypad_cursor_name(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_8:
      return "Up";
    case SDLK_KP_2:
      return "Down";
    case SDLK_KP_4:
      return "Left";
    case SDLK_KP_6:
      return "Right";
    case SDLK_KP_7:
      return "Home";
    case SDLK_KP_1:
      return "End";
    case SDLK_KP_9:
      return "PgUp";
    case SDLK_KP_3:
      return "PgDn";
    case SDLK_KP_0:
      return "Ins";
    case SDLK_KP_PERIOD:
      return "Del";
    default:
      return {};
  }
}

int keypad_digit(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_0:
      return 0;
    case SDLK_KP_1:
      return 1;
    case SDLK_KP_2:
      return 2;
    case SDLK_KP_3:
      return 3;
    case SDLK_KP_4:
      return 4;
    case SDLK_KP_5:
      return 5;
    case SDLK_KP_6:
      return 6;
    case SDLK_KP_7:
      return 7;
    case SDLK_KP_8:
      return 8;
    case SDLK_KP_9:
      return 9;
    default:
      return -1;
  }
}

std::string_view named_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_ESCAPE:
      return "Esc";
    case SDLK_BACKSPACE:
      return "Backspace";
    case SDLK_TAB:
      return "Tab";
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_LEFT:
      return "Left";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    case SDLK_PAGEUP:
      return "PgUp";
    case SDLK_PAGEDOWN:
      return "PgDn";
    case SDLK_INSERT:
      return "Ins";
    case SDLK_DELETE:
      return "Del";
    case SDLK_F1:
      return "F1";
    case SDLK_F2:
      return "F2";
    case SDLK_F3:
      return "F3";
    case SDLK_F4:
      return "F4";
    case SDLK_F5:
      return "F5";
    case SDLK_F6:
      return "F6";
    case SDLK_F7:
      return "F7";
    case SDLK_F8:
      return "F8";
    case SDLK_F9:
      return "F9";
    case SDLK_F10:
      return "F10";
    case SDLK_F11:
      return "F11";
    case SDLK_F12:
      return "F12";
    default:
      return {};
  }
}

}  // namespace

KeyAction map_key_down(SDL_Keycode key, uint16_t mods) {
  const bool alt = (mods & KMOD_ALT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  // The window's own keys first; they never reach the program.
  if (const HotKey* hot = find_hot_key(key, mods)) return {hot->kind};

  if (alt) {
    if (const int d = keypad_digit(key); d >= 0) return {Kind::kAltDigit, static_cast<uint8_t>(d)};
    if (key >= SDLK_0 && key <= SDLK_9)
      return {Kind::kAltDigit, static_cast<uint8_t>(key - SDLK_0)};
    return {};  // other Alt combinations have no ASCII code
  }
  if (ctrl && key >= SDLK_a && key <= SDLK_z) {
    return {Kind::kChar, static_cast<uint8_t>(key - SDLK_a + 1)};
  }
  if ((mods & KMOD_NUM) == 0) {
    if (const std::string_view name = keypad_cursor_name(key); !name.empty()) return named(name);
  }
  if (const std::string_view name = named_key(key); !name.empty()) return named(name);
  return {};  // printable keys arrive as text
}

KeyAction map_key_up(SDL_Keycode key, uint16_t mods) {
  (void)mods;
  if (key == SDLK_LALT || key == SDLK_RALT) return {Kind::kAltRelease};
  return {};
}

std::vector<uint8_t> map_text(std::string_view utf8, bool alt_held) {
  std::vector<uint8_t> chars;
  if (alt_held) return chars;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Char decoded = decode_utf8(utf8, pos);
    if (decoded.length == 0) break;
    pos += decoded.length;
    if (decoded.ch < 0x20 || decoded.ch == 0x7F) continue;
    const uint8_t ch =
        decoded.ch < 0x80 ? static_cast<uint8_t>(decoded.ch) : pc::unicode_to_cp437(decoded.ch);
    if (ch != 0) chars.push_back(ch);
  }
  return chars;
}

bool is_modifier(SDL_Keycode key) {
  return key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LCTRL || key == SDLK_RCTRL ||
         key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_LGUI || key == SDLK_RGUI;
}

void apply_key(const KeyAction& action) {
  switch (action.kind) {
    case Kind::kChar:
      pc::push_char(action.code);
      break;
    case Kind::kNamed:
      pc::push_named_key(action.name);
      break;
    case Kind::kAltDigit:
      pc::alt_keypad_digit(action.code);
      break;
    case Kind::kAltRelease:
      pc::alt_released();
      break;
    default:
      break;
  }
}

std::optional<ScriptKey> session_key(const KeyAction& action, pc::time_ns time_ns) {
  using ScriptKind = ScriptKey::Kind;
  switch (action.kind) {
    case Kind::kChar:
      return ScriptKey{.time_ns = time_ns, .kind = ScriptKind::kChar, .code = action.code};
    case Kind::kNamed:
      return ScriptKey{.time_ns = time_ns, .kind = ScriptKind::kNamed, .name = action.name};
    case Kind::kAltDigit:
      return ScriptKey{.time_ns = time_ns, .kind = ScriptKind::kAltDigit, .code = action.code};
    case Kind::kAltRelease:
      return ScriptKey{.time_ns = time_ns, .kind = ScriptKind::kAltRelease};
    default:
      return std::nullopt;
  }
}

}  // namespace host
