// irv_manpage: writes a program's manual page from the manual its --help prints, so
// that the two cannot differ.
//
//   irv_manpage ironvalve|irvplay OUT
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "host/help_text.h"
#include "host/manual.h"
#include "host/version.h"
#include "irvplay/manual.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: irv_manpage ironvalve|irvplay OUT\n");
    return 2;
  }
  const std::string_view program = argv[1];
  host::Manual manual;
  if (program == "ironvalve") {
    manual = host::ironvalve_manual();
  } else if (program == "irvplay") {
    manual = irvplay::irvplay_manual();
  } else {
    std::fprintf(stderr, "irv_manpage: no manual for %s\n", argv[1]);
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << host::render_man_page(manual, host::kVersion);
  out.close();
  if (!out) {
    std::fprintf(stderr, "irv_manpage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
