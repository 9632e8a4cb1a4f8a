// irvplay: the demo's module player on the virtual PC, from the command line.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/main_guard.h"
#include "irvplay/run.h"
#include "irvplay/std_output.h"

int main(int argc, char** argv) {
  // A reader that goes away (`irvplay ... | head`) fails the write with EPIPE instead
  // of ending the process before it has removed its temporary files.
  std::signal(SIGPIPE, SIG_IGN);
  return host::guard_out_of_memory("irvplay", [&] {
    irvplay::FdOutputBuffer buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return irvplay::run(args, out, std::cerr);
  });
}
