// The headless run: its keys, its outputs at each retrace, the silent replay up to --from,
// and the silent probe run that finds a video's chapters.
#include "host/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/program_runner.h"
#include "host/recording_script.h"
#include "host/run_stats.h"
#include "host/scene_titles.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/usage_error.h"

namespace host {

HeadlessHost::HeadlessHost(const Options& options, std::vector<ScriptKey> keys, bool recording_keys,
                           bool probe)
    : options_(options),
      capture_(options, false),
      schedule_(keys, options.until_ns),
      keys_(std::move(keys)),
      // Long work shows its progress: a video, or PNG frames.
      progress_(!probe && (!options.video_path.empty() || !options.frames_dir.empty()),
                options.until_ns.value_or(recording_keys ? kRecordingLength_ns : 0)),
      recording_keys_(recording_keys),
      probe_(probe) {
  if (!options.until_ns) idle_end_.emplace();
}

std::string HeadlessHost::open() {
  std::string error = capture_.open();
  if (capture_.has_stderr()) progress_.hide();
  return error;
}

void HeadlessHost::set_video_chapters(std::string ffmetadata, pc::time_ns expected_end_ns) {
  capture_.set_video_chapters(std::move(ffmetadata));
  progress_.set_expected(expected_end_ns);
}

void HeadlessHost::start() {
  if (options_.from) {
    seek_.aim(*options_.from);
    capture_.set_quiet(true);
  }
  capture_.start();
  schedule_.start();
}

void HeadlessHost::on_retrace(uint64_t index) {
  // A stop signal, or an output that failed (a full disk, ffmpeg gone): the run
  // ends now rather than after the whole show.
  if (stop_signalled() || capture_.failed()) schedule_.request_end();
  if (idle_end_ && idle_end_->due(pc::now_ns(), schedule_.keys_left(), schedule_.last_key_ns())) {
    if (!probe_ && !capture_.has_stderr())
      std::fprintf(stderr, "ironvalve: %s\n", IdleEnd::message(pc::now_ns()).c_str());
    idle_end_.reset();
    schedule_.request_end();
  }
  // --from: this retrace's frame is the first one out.
  if (seek_.arrived(pc::now_ns())) capture_.begin_at_next_retrace();
  capture_.on_retrace(index);
  frames_ = index + 1;
  progress_.update(pc::now_ns());
}

void HeadlessHost::on_trace(const std::string& line) {
  capture_.on_trace(line);
  if (idle_end_) idle_end_->on_trace(line, pc::now_ns());
  if (const std::optional<int> scene = scene_of_trace(line)) {
    seek_.on_scene(*scene, pc::now_ns());
    if (options_.until_scene != 0 && *scene >= options_.until_scene) schedule_.request_end();
  }
  if (recording_keys_) {
    if (const auto key = recording_key_for_trace(line, pc::now_ns())) {
      schedule_.add_key(*key);
      keys_.add_live(*key);
    }
  }
}

std::string HeadlessHost::finish() {
  progress_.finish();
  schedule_.stop();
  // A recording (or the run that learns its chapters) holds the last screen.
  if ((probe_ || capture_.recording()) && !schedule_.ended_by_host()) {
    pc::charge_ns(kRecordingHold_ns);
  }
  if (probe_) return {};
  // The text screen is one of the run's outputs: it goes out before the files take their
  // names, so that a standard output that fails leaves them as they were. An output
  // written to standard output has it to itself.
  if (const int error = print_program_end(!capture_.has_stdout(), !capture_.has_stderr());
      error != 0 && !stop_signalled()) {
    // A reader gone from the pipe ends the run as SIGPIPE does.
    if (error == EPIPE) note_broken_pipe();
    if (!stop_signalled()) {
      capture_.abandon();
      return std::string("cannot write the text screen to standard output: ") +
             std::strerror(error);
    }
  }
  if (options_.from && capture_.quiet() && !stop_signalled()) {
    capture_.abandon();
    char message[96];
    std::snprintf(message, sizeof message, "the run ended at %.3f s, before --from",
                  static_cast<double>(pc::now_ns()) / 1e9);
    return message;
  }
  std::string error = capture_.finish();
  if (error.empty() && !options_.record_keys_path.empty() && !stop_signalled()) {
    error = write_whole_file("key script", options_.record_keys_path, key_script_text(keys_.all()),
                             options_.force);
  }
  return error;
}

namespace {

// The chapters of a video, and its end, from a silent run of the same keys: ffmpeg
// takes them before the first frame. Nothing after a stop signal.
std::optional<std::pair<std::string, pc::time_ns>> probe_chapters(
    const Options& options, const std::vector<ScriptKey>& keys, bool recording_keys,
    const pc::MachineConfig& config, void (*program)()) {
  Options quiet = options;
  quiet.trace_path.clear();
  quiet.frames_dir.clear();
  quiet.wav_path.clear();
  quiet.video_path.clear();
  quiet.chapters_path.clear();
  quiet.record_keys_path.clear();
  HeadlessHost probe(quiet, keys, recording_keys, /*probe=*/true);
  run_attached(probe, config, program);
  if (stop_signalled()) return std::nullopt;
  return std::pair{probe.chapters().ffmetadata(), pc::now_ns()};
}

}  // namespace

int run_headless(const Options& options, std::vector<ScriptKey> keys, bool recording_keys,
                 void (*program)()) {
  // Before any output exists: a signal from here on removes what was begun.
  install_stop_signals();
  // One configuration for both runs (--clock host reads the host's clock once).
  const pc::MachineConfig config = machine_config(options);
  std::optional<std::pair<std::string, pc::time_ns>> chapters;
  if (!options.video_path.empty()) {
    chapters = probe_chapters(options, keys, recording_keys, config, program);
    if (!chapters) return 128 + stop_signal_number();
  }
  HeadlessHost host(options, std::move(keys), recording_keys);
  if (chapters) host.set_video_chapters(chapters->first, chapters->second);
  if (const std::string error = host.open(); !error.empty()) {
    // A stop signal while waiting for a FIFO's reader.
    if (const int signal_number = stop_signal_number(); signal_number != 0) {
      return 128 + signal_number;
    }
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return kHostFailureStatus;
  }
  const RunClock clock;
  const auto [code, error] = run_attached(host, config, program);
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
