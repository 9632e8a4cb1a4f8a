// The text screen as it stays on the terminal after the program ends.
#pragma once

#include <string>

namespace host {

// In a text mode: each row as UTF-8 (from code page 437) ending in a newline, trailing
// blanks of each row and blank rows at the bottom left out. "" in a graphics mode.
std::string final_text_screen();

// The same with the screen's colours as 24-bit ANSI escapes (blinking cells blink);
// trailing blanks are left out only where their background is black.
std::string final_text_screen_ansi();

// At the end of a run: the text screen left on the display to standard output (in its
// colours where the terminal wants them), then the line the run time ended the
// program with, if any, to standard error (a graphics screen hides it). 0, or the
// errno of a standard output that failed. Without `with_screen` only that line (an
// output of the run has standard output); without `with_end_line` not that line (an
// output has standard error).
int print_program_end(bool with_screen = true, bool with_end_line = true);

}  // namespace host
