// What `ironvalve --help` and `--version` print.
#pragma once

#include <string>

namespace host {

// The options, then the keys of the demo, the window's hot keys and the video
// containers a recording can be written in.
std::string help_text();

// "ironvalve VERSION" and a line on what it is.
std::string version_text();

}  // namespace host
