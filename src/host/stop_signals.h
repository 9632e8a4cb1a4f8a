// Ctrl+C, SIGTERM, SIGHUP and SIGQUIT, and a reader gone from a pipe we write (SIGPIPE):
// noted, so the host can end the program through its exit chain, and so no output takes
// its name after them.
#pragma once

#include <signal.h>

namespace host {

void install_stop_signals();
// Called (from the signal handler: async-signal-safe work only) when a second stop
// signal ends the process at once, e.g. to give the terminal back. nullptr for none.
void set_stop_cleanup(void (*cleanup)());
bool stop_signalled();
// The signal that asked for the stop, or 0.
int stop_signal_number();
// A write to a pipe or socket failed because its reader has gone (EPIPE, where SIGPIPE
// is ignored): the run stops as if SIGPIPE had come.
void note_broken_pipe();

// While one lives, the stop signals wait: what it guards (an output taking its name)
// happens whole, and a signal that came before it is seen by stop_signalled().
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the signal mask before
};

}  // namespace host
