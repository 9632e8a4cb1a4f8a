// A problem with the command line or a key script: the program (ironvalve or
// irvplay, whose parse_options both throw it) prints the message on one line and
// exits with status 64.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

inline constexpr int kUsageExitStatus = 64;
// The program itself failed (an output file it cannot write, a missing tool).
inline constexpr int kHostFailureStatus = 1;

struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace host
