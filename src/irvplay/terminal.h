// The keyboard of the terminal the module player runs in: standard input, when it is
// a terminal, read key by key without echo while the player runs, and given back as
// it was on every way out (also across Ctrl+Z and fg).
#pragma once

#include <string_view>
#include <vector>

namespace irvplay {

// What a key asks of the player.
enum class Key {
  kQuit,
  kPause,
  kPreviousOrder,
  kNextOrder,
  kNextFile,
  kPreviousFile,
  kLouder,
  kSofter,
  kBack,     // [: ten seconds back
  kForward,  // ]: ten seconds on
  kView      // v: the view of the song shown or hidden
};

// The keys in the bytes read from the terminal: q, Q or Esc on its own (not the start
// of an arrow key's or function key's sequence) quit; Space pauses; Left and Right;
// n and p; + (or =) and -; [ and ]; v. Other keys and sequences are skipped.
std::vector<Key> keys_in(std::string_view typed);

// True when the bytes hold a key that stops play.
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
  // Sleeps up to wait_ms, waking early when keys come; the keys typed.
  std::vector<Key> wait_for_keys(int wait_ms);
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
// Its height in lines, or 0 when it is not known.
int terminal_rows(int fd);

}  // namespace irvplay
