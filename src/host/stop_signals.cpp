#include "host/stop_signals.h"

#include <csignal>

#include "host/capture/output_file.h"

namespace host {

namespace {
volatile std::sig_atomic_t g_stop = 0;
void (*volatile g_cleanup)() = nullptr;

// The first signal is noted, so the host ends the program through its exit chain and
// cleans up. A second one ends the process at once, in case the program no longer
// runs on: the temporary output files go first.
extern "C" void note_stop(int signal_number) {
  if (g_stop == 0) {
    g_stop = signal_number;
    return;
  }
  unlink_tracked_temp_files();
  if (g_cleanup != nullptr) g_cleanup();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}
}  // namespace

void install_stop_signals() {
  g_stop = 0;
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, note_stop);
  // A file grown past the size limit fails its write like a full disk, rather than
  // ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

void set_stop_cleanup(void (*cleanup)()) {
  g_cleanup = cleanup;
}

bool stop_signalled() {
  return g_stop != 0;
}

int stop_signal_number() {
  return static_cast<int>(g_stop);
}

}  // namespace host
