// irvplay: loads a module on the virtual PC and plays it through the chosen device,
// to the speakers or into a WAV file of what the device played.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "irvplay/song.h"

namespace irvplay {

// Runs irvplay with the arguments after the program name; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace irvplay
