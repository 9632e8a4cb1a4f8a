// irvplay --info: what a module holds, as the player's loader sees it, without
// playing it to the speakers.
#pragma once

#include <ostream>
#include <string>

#include "irvplay/options.h"

namespace irvplay {

// Title, format, orders, patterns, length and the sample table of `file`, to out.
// The exit status: 0, or the refusal's (with the reason on err).
int print_info(const std::string& file, const Options& options, std::ostream& out,
               std::ostream& err);

}  // namespace irvplay
