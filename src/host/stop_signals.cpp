#include "host/stop_signals.h"

#include <csignal>

namespace host {

namespace {
volatile std::sig_atomic_t g_stop = 0;
// A second signal ends the process at once, in case the program no longer runs on.
extern "C" void note_stop(int signal_number) {
  g_stop = signal_number;
  std::signal(signal_number, SIG_DFL);
}
}  // namespace

void install_stop_signals() {
  g_stop = 0;
  std::signal(SIGINT, note_stop);
  std::signal(SIGTERM, note_stop);
}

bool stop_signalled() {
  return g_stop != 0;
}

int stop_signal_number() {
  return static_cast<int>(g_stop);
}

}  // namespace host
