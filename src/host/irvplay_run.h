// irvplay: loads a module on the virtual PC, plays it through the chosen device and
// writes what the device played to a WAV file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace irvplay {

inline constexpr int kRefused = 1;  // the module could not be played

// Runs irvplay with the arguments after the program name; returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace irvplay
