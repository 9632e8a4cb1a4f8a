// The module player through the speakers (built only with SDL2, as the window is).
#pragma once

#include <ostream>

#include "irvplay/options.h"

namespace irvplay {

// Plays until the song has come round (or --seconds), q or Esc on the terminal, or
// Ctrl+C / SIGTERM; shows a progress line when standard error is a terminal. Returns
// the exit status: 0, 1 when the module or the speakers cannot play, 128 + the
// signal's number after a stop signal.
int play_live(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace irvplay
