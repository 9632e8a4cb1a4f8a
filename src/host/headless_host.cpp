#include "host/headless_host.h"

#include <cstdio>
#include <filesystem>

#include "host/png_writer.h"
#include "host/program_runner.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/usage_error.h"

namespace host {

HeadlessHost::HeadlessHost(const Options& options, std::vector<ScriptKey> keys)
    : options_(options), schedule_(std::move(keys), options.until_ns) {}

std::string HeadlessHost::open_outputs() {
  if (!trace_.open(options_.trace_path))
    return "cannot write trace file '" + options_.trace_path + "'";
  if (!options_.frames_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options_.frames_dir, error);
    if (!std::filesystem::is_directory(options_.frames_dir)) {
      return "cannot create frames folder '" + options_.frames_dir + "'";
    }
  }
  if (!options_.wav_path.empty() && !wav_.open(options_.wav_path, kSpeakerRate_hz, 2)) {
    return "cannot write WAV file '" + options_.wav_path + "'";
  }
  return {};
}

void HeadlessHost::start() {
  if (wav_.is_open()) mix_ = std::make_unique<SpeakerMix>(kSpeakerRate_hz);
  // Frame 0 begins at power-on, inside the machine's reset, before any host sees a
  // retrace: it is the screen the program starts from.
  write_frame(0);
  schedule_.start();
}

void HeadlessHost::on_retrace(uint64_t index) {
  if (stop_signalled()) schedule_.request_end();
  drain_audio();
  write_frame(index);
}

void HeadlessHost::write_frame(uint64_t index) {
  if (options_.frames_dir.empty() || index < options_.first_frame || index > options_.last_frame ||
      index < next_frame_ || !frame_error_.empty()) {
    return;
  }
  next_frame_ = index + 1;
  pc::render_frame(frame_);
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
  const std::string path = (std::filesystem::path(options_.frames_dir) / name).string();
  if (write_png(path, frame_.width, frame_.height, frame_.rgb)) {
    ++frames_written_;
  } else {
    frame_error_ = "cannot write frame '" + path + "'";
  }
}

void HeadlessHost::drain_audio() {
  if (!mix_) return;
  audio_.clear();
  mix_->drain(pc::now_ns(), audio_);
  wav_.write(audio_);
}

std::string HeadlessHost::finish() {
  drain_audio();
  std::string error = frame_error_;
  if (wav_.is_open() && !wav_.close() && error.empty()) {
    error = "cannot write WAV file '" + options_.wav_path + "'";
  }
  if (!trace_.close() && error.empty()) {
    error = "cannot write trace file '" + options_.trace_path + "'";
  }
  return error;
}

int run_headless(const Options& options, std::vector<ScriptKey> keys, void (*program)()) {
  HeadlessHost host(options, std::move(keys));
  if (const std::string error = host.open_outputs(); !error.empty()) {
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return kHostFailureStatus;
  }
  install_stop_signals();
  // Attached before the power-on, so that frame 0 (at time 0) reaches the host too.
  pc::machine().set_host(&host);
  pc::machine().reset(machine_config(options));
  host.start();
  const int code = run_program(program);
  const std::string error = host.finish();
  pc::machine().set_host(nullptr);
  const std::string screen = final_text_screen();
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
  if (!error.empty()) {
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return kHostFailureStatus;
  }
  return code;
}

}  // namespace host
