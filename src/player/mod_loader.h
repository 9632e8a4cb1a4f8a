// Reads a four-channel MOD file into the form the sequencer plays.
#pragma once

#include <string>

namespace player {

bool LoadModule(const std::string& name);

}  // namespace player
