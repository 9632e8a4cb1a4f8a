// Ctrl+C and SIGTERM: noted, so the host can end the program through its exit chain.
#pragma once

namespace host {

void install_stop_signals();
bool stop_signalled();
// The signal that asked for the stop, or 0.
int stop_signal_number();

}  // namespace host
