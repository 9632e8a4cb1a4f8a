// The progress line of the module player: where the song is and how long it has
// played, rewritten in place on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "irvplay/song.h"

namespace irvplay {

struct Progress {
  std::string name;  // the module's file name
  int order = 0;     // as in the order table, from 0
  int order_count = 0;
  int pattern = 0;
  int row = 0;
  int64_t elapsed_ns = 0;
  std::optional<int64_t> total_ns;
  bool paused = false;
  std::string device;             // shown after the name when not empty ("sb 15 kHz")
  std::optional<int> volume_pct;  // shown when set ("vol 120%")
  std::string pass;               // --loop's pass, shown when not empty ("2/3", "3/inf")
};

// M:SS, or H:MM:SS from an hour on; whole seconds, rounded down.
std::string format_clock(int64_t ns);

// "M:SS / M:SS  order O/N  pattern P  row R  NAME  DEVICE" (without the total when it is
// not known; "paused", "vol V%" and "pass P/L" before the name when they are to be
// shown; the device only when not empty; O as wide as N, P and R two wide), at most
// `columns` characters wide (0: no limit). The time and the position come first: a long
// name (with its device) is shortened, with "..." at its end, then left out; narrower
// still the labels shorten ("ord", "pat") and the first of "paused", the volume and the
// pass takes the total's place, and last the line is cut at the edge.
std::string progress_line(const Progress& progress, size_t columns);

// The rows the player reached, handed out as the listener hears them: the speakers
// play behind the player by what is queued for them.
class HeardRows {
 public:
  void add(const std::vector<RowEvent>& rows);
  // The last row reached at or before heard_ns (time since the first tick), or null
  // before the first row.
  const RowEvent* at(int64_t heard_ns);

 private:
  std::deque<RowEvent> pending_;
  std::optional<RowEvent> current_;
};

}  // namespace irvplay
