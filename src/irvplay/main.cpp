// irvplay: the demo's module player on the virtual PC, from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "irvplay/run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return irvplay::run(args, std::cout, std::cerr);
}
