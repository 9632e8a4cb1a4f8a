// The keyboard of the terminal the module player runs in: standard input, when it is
// a terminal, read key by key without echo while the player runs, and given back as
// it was on every way out (also across Ctrl+Z and fg).
#pragma once

#include <string_view>

namespace irvplay {

// True when the bytes read from the terminal hold a key that stops play: q, Q, or
// Esc on its own (not the start of an arrow key's or function key's sequence).
bool asks_to_stop(std::string_view typed);

class KeyboardTerminal {
 public:
  // Takes over standard input when it is a terminal; leaves it alone otherwise.
  KeyboardTerminal();
  ~KeyboardTerminal();
  KeyboardTerminal(const KeyboardTerminal&) = delete;
  KeyboardTerminal& operator=(const KeyboardTerminal&) = delete;

  bool active() const { return active_; }
  // Sleeps up to wait_ms, waking early when keys come; true when one of them stops
  // play. Without a terminal it only sleeps.
  bool wait_for_stop_key(int wait_ms);
  // True once after the program was suspended and went on (Ctrl+Z, then fg): the
  // terminal is taken over again and what was on it may need drawing again.
  bool resumed();
  // Gives the terminal back now (the destructor does it too).
  void restore();

 private:
  bool active_ = false;
  bool reading_ = false;  // false after the terminal went away
};

// The width of the terminal on file descriptor fd, or 0 when it is not known.
int terminal_columns(int fd);

}  // namespace irvplay
