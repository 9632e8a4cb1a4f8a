#include "host/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/program_runner.h"
#include "host/recording_script.h"
#include "host/run_stats.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/usage_error.h"

namespace host {

HeadlessHost::HeadlessHost(const Options& options, std::vector<ScriptKey> keys, bool recording_keys)
    : capture_(options, false),
      schedule_(std::move(keys), options.until_ns),
      // Long work shows its progress: a video, or PNG frames.
      progress_(!options.video_path.empty() || !options.frames_dir.empty(),
                options.until_ns.value_or(recording_keys ? kRecordingLength_ns : 0)),
      recording_keys_(recording_keys) {
  if (!options.until_ns) idle_end_.emplace();
}

void HeadlessHost::start() {
  capture_.start();
  schedule_.start();
}

void HeadlessHost::on_retrace(uint64_t index) {
  // A stop signal, or an output that failed (a full disk, ffmpeg gone): the run
  // ends now rather than after the whole show.
  if (stop_signalled() || capture_.failed()) schedule_.request_end();
  if (idle_end_ && idle_end_->due(pc::now_ns(), schedule_.keys_left(), schedule_.last_key_ns())) {
    std::fprintf(stderr, "ironvalve: %s\n", IdleEnd::message(pc::now_ns()).c_str());
    idle_end_.reset();
    schedule_.request_end();
  }
  capture_.on_retrace(index);
  frames_ = index + 1;
  progress_.update(pc::now_ns());
}

void HeadlessHost::on_trace(const std::string& line) {
  capture_.on_trace(line);
  if (idle_end_) idle_end_->on_trace(line, pc::now_ns());
  if (recording_keys_) {
    if (const auto key = recording_key_for_trace(line, pc::now_ns())) schedule_.add_key(*key);
  }
}

std::string HeadlessHost::finish() {
  progress_.finish();
  schedule_.stop();
  if (capture_.recording() && !schedule_.ended_by_host()) pc::charge_ns(kRecordingHold_ns);
  // The text screen is one of the run's outputs: it goes out before the files take their
  // names, so that a standard output that fails leaves them as they were. An output
  // written to standard output has it to itself.
  if (const int error = print_program_end(!capture_.has_stdout());
      error != 0 && !stop_signalled()) {
    // A reader gone from the pipe ends the run as SIGPIPE does.
    if (error == EPIPE) note_broken_pipe();
    if (!stop_signalled()) {
      capture_.abandon();
      return std::string("cannot write the text screen to standard output: ") +
             std::strerror(error);
    }
  }
  return capture_.finish();
}

int run_headless(const Options& options, std::vector<ScriptKey> keys, bool recording_keys,
                 void (*program)()) {
  HeadlessHost host(options, std::move(keys), recording_keys);
  // Before any output exists: a signal from here on removes what was begun.
  install_stop_signals();
  if (const std::string error = host.open(); !error.empty()) {
    // A stop signal while waiting for a FIFO's reader.
    if (const int signal_number = stop_signal_number(); signal_number != 0) {
      return 128 + signal_number;
    }
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return kHostFailureStatus;
  }
  const RunClock clock;
  const auto [code, error] = run_attached(host, machine_config(options), program);
  if (options.stats) {
    const double virtual_s = static_cast<double>(pc::now_ns()) / 1e9;
    const double wall_s = clock.wall_seconds();
    std::fprintf(stderr,
                 "ironvalve: %llu frames, %.3f virtual s in %.3f wall s (%.1fx real time), "
                 "CPU %.3f s per virtual s\n",
                 static_cast<unsigned long long>(host.frames()), virtual_s, wall_s,
                 wall_s > 0 ? virtual_s / wall_s : 0.0,
                 virtual_s > 0 ? clock.cpu_seconds() / virtual_s : 0.0);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return kHostFailureStatus;
  }
  if (const int signal_number = stop_signal_number(); signal_number != 0) {
    return 128 + signal_number;
  }
  return code;
}

}  // namespace host
