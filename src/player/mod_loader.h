// Reads a four-channel MOD file into the form the sequencer plays.
#pragma once

#include <string>

namespace player {

// Loads the module file `name` from the current directory into `state` (patterns and
// sample data in heap blocks). False when the file is missing, is not a four-channel
// module, has no song, or the heap cannot hold it; a file cut short ends the program
// with a run-time error.
bool LoadModule(const std::string& name);

}  // namespace player
