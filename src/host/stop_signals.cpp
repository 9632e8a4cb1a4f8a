// The signal handlers that note a stop, and the cleanup that runs on one.
#include "host/stop_signals.h"

#include <csignal>

#include "host/capture/output_file.h"

namespace host {

namespace {
volatile std::sig_atomic_t g_stop = 0;
void (*volatile g_cleanup)() = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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

// A closed pipe comes again with every write to it until the run has ended: noted
// once, never a reason to end at once.
extern "C" void note_pipe(int signal_number) {
  if (g_stop == 0) g_stop = signal_number;
}

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) sigaddset(&set, s);
  sigaddset(&set, SIGPIPE);
  return set;
}
}  // namespace

void install_stop_signals() {
  g_stop = 0;
  for (const int s : kStopSignals) std::signal(s, note_stop);
  std::signal(SIGPIPE, note_pipe);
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

void note_broken_pipe() {
  if (g_stop == 0) g_stop = SIGPIPE;
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t held = stop_set();
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

StopSignalsHeld::~StopSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace host
