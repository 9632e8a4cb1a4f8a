// irvplay: the demo's module player on the virtual PC, from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "host/main_guard.h"
#include "irvplay/run.h"

int main(int argc, char** argv) {
  return host::guard_out_of_memory("irvplay", [&] {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return irvplay::run(args, std::cout, std::cerr);
  });
}
