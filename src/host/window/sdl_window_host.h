// The window host: shows the virtual PC in an SDL2 window (each frame at 4:3,
// letterboxed, sharp pre-scale then smooth filtering), plays its sound, turns key
// presses into BIOS keys, and paces virtual time to the audio clock (the wall clock
// without sound). Closing the window ends the program through its exit chain.
#pragma once

#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/options.h"

namespace host {

struct WindowRun {
  bool no_display = false;  // nothing ran: no display could be opened
  std::string reason;       // why not
  int status = 0;           // the exit status otherwise
};

WindowRun run_window(const Options& options, std::vector<ScriptKey> keys, void (*program)());

}  // namespace host
