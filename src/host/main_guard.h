// The outermost frame of a host's main: an allocation that fails anywhere below it ends
// the host with one line on standard error and status 1, never an abort.
#pragma once

#include <functional>

namespace host {

// Runs body and returns its status; "PROGRAM: out of memory" and kHostFailureStatus
// when an allocation failed.
int guard_out_of_memory(const char* program, const std::function<int()>& body);

}  // namespace host
