// Whether the text a host prints may carry colour escapes: only to a terminal, never
// with NO_COLOR set (to anything but "") or with TERM=dumb.
#pragma once

namespace host {

// The rule itself: no_color and term are the environment's values (nullptr: unset).
bool colour_wanted(bool is_terminal, const char* no_color, const char* term);
// For this process's standard output.
bool colour_on_stdout();

}  // namespace host
