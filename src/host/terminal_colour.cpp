// Whether to print colour: the terminal, NO_COLOR and TERM.
#include "host/terminal_colour.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace host {

bool colour_wanted(bool is_terminal, const char* no_color, const char* term) {
  if (!is_terminal) return false;
  if (no_color != nullptr && *no_color != 0) return false;
  return term == nullptr || std::string_view(term) != "dumb";
}

bool colour_on_stdout() {
  return colour_wanted(::isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"), std::getenv("TERM"));
}

}  // namespace host
