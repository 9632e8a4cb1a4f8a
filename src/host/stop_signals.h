// Ctrl+C, SIGTERM, SIGHUP and SIGQUIT: noted, so the host can end the program through its exit
// chain.
#pragma once

namespace host {

void install_stop_signals();
// Called (from the signal handler: async-signal-safe work only) when a second stop
// signal ends the process at once, e.g. to give the terminal back. nullptr for none.
void set_stop_cleanup(void (*cleanup)());
bool stop_signalled();
// The signal that asked for the stop, or 0.
int stop_signal_number();

}  // namespace host
