// The catch of a failed allocation around a host's main.
#include "host/main_guard.h"

#include <cstdio>
#include <new>

#include "host/usage_error.h"

namespace host {

int guard_out_of_memory(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Written without allocating: there may be no memory left for a string.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: out of memory\n", program);
    return kHostFailureStatus;
  }
}

}  // namespace host
