// ironvalve's manual (the one source of its --help and its manual page) and what
// --version prints.
#pragma once

#include <string>

#include "host/manual.h"

namespace host {

// The description, the options, the keys of the demo, the window's hot keys, the video
// containers, the key scripts, where the files are found and the exit statuses.
Manual ironvalve_manual();

// What --help prints.
std::string help_text();

// "ironvalve VERSION" and a line on what it is.
std::string version_text();

}  // namespace host
