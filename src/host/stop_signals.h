// Ctrl+C and SIGTERM: noted, so the host can end the program through its exit chain.
#pragma once

namespace host {

void install_stop_signals();
bool stop_signalled();

}  // namespace host
