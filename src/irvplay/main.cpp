// irvplay: the demo's module player on the virtual PC, from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "host/main_guard.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "irvplay/run.h"

int main(int argc, char** argv) {
  return host::guard_out_of_memory("irvplay", [&] {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = irvplay::run(args, std::cout, std::cerr);
    std::cout.flush();
    if (status == 0 && host::stop_signal_number() != 0) {
      // The reader of standard output went away (SIGPIPE): the run did not end well.
      status = 128 + host::stop_signal_number();
    } else if (status == 0 && !std::cout) {
      std::cerr << "irvplay: cannot write to standard output\n";
      status = host::kHostFailureStatus;
    }
    return status;
  });
}
