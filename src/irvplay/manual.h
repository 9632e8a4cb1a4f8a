// irvplay's manual: the one source of its --help and its manual page.
#pragma once

#include "host/manual.h"

namespace irvplay {

// The description, the options, the keys while playing, the exit statuses and the
// environment.
host::Manual irvplay_manual();

}  // namespace irvplay
