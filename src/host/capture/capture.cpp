#include "host/capture/capture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host/capture/output_file.h"
#include "host/capture/png_writer.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"

namespace host {

Capture::Capture(const Options& options, bool want_audio)
    : options_(options), want_audio_(want_audio) {}

std::string Capture::open() {
  const std::string data_dir = options_.data_dir.value_or(".");
  const std::vector<std::string> data_dirs = {data_dir};
  const auto refusal = [&](const std::string& what, const std::string& path) {
    return path.empty() ? std::string() : output_refusal(what, path, options_.force, {}, data_dirs);
  };
  for (const std::string& error :
       {refusal("trace file", options_.trace_path == "-" ? "" : options_.trace_path),
        refusal("WAV file", options_.wav_path), refusal("video", options_.video_path)}) {
    if (!error.empty()) return error;
  }
  if (!options_.wav_path.empty() && options_.until_ns) {
    // A run whose length is known and too long for a WAV file is refused now, not after
    // hours of rendering.
    const double seconds = static_cast<double>(*options_.until_ns) / 1e9;
    if (std::string error =
            wav_length_refusal(options_.wav_path, seconds, kSpeakerRate_hz, 2, SampleWidth::k16Bit);
        !error.empty()) {
      return error;
    }
  }
  if (!options_.frames_dir.empty()) {
    std::error_code error;
    if (std::filesystem::exists(options_.frames_dir, error) &&
        std::filesystem::equivalent(options_.frames_dir, data_dir, error)) {
      return "frames folder " + quoted_text(options_.frames_dir) + " is the data folder";
    }
    std::filesystem::create_directories(options_.frames_dir, error);
    if (!std::filesystem::is_directory(options_.frames_dir)) {
      return "cannot create frames folder " + quoted_text(options_.frames_dir);
    }
    if (const std::string first = refusal("frame", frame_path(options_.first_frame));
        !first.empty()) {
      return first;
    }
  }
  for (const std::string* path : {&options_.trace_path, &options_.wav_path, &options_.video_path}) {
    if (!path->empty() && *path != "-" && output_target(*path).standard_fd == STDOUT_FILENO) {
      has_stdout_ = true;
    }
  }
  // The WAV file before the trace: a trace to a FIFO waits there for its reader, and a
  // file that cannot be made is said before that wait.
  if (!options_.wav_path.empty() &&
      !wav_.open(options_.wav_path, kSpeakerRate_hz, 2, SampleWidth::k16Bit, options_.force)) {
    return wav_.error();
  }
  if (std::string error = trace_.open(options_.trace_path, options_.force); !error.empty()) {
    wav_.abandon();
    return error;
  }
  if (!options_.video_path.empty()) {
    if (std::string error = video_.open(options_.video_path, kSpeakerRate_hz, kVideoWidth,
                                        kVideoHeight, options_.force);
        !error.empty()) {
      trace_.abandon();
      wav_.abandon();
      return error;
    }
  }
  return {};
}

std::string Capture::frame_path(uint64_t index) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
  return (std::filesystem::path(options_.frames_dir) / name).string();
}

bool Capture::failed() const {
  // A video started from the window's hot key only stops recording when it fails.
  return !error_.empty() || (video_.failed() && !hot_key_video_) || wav_.failed() ||
         trace_.failed();
}

void Capture::start() {
  mix_ = std::make_unique<SpeakerMix>(kSpeakerRate_hz);
  frame_stamp_.reset();
  // Frame 0 begins at power-on, inside the machine's reset, before any host sees a
  // retrace: it is the screen the program starts from.
  write_frame(0);
}

const pc::Frame& Capture::frame() {
  const pc::PictureStamp stamp = pc::picture_stamp();
  if (frame_stamp_ != stamp) {
    pc::render_frame(frame_);
    frame_stamp_ = stamp;
    ++frame_version_;
  }
  return frame_;
}

void Capture::on_retrace(uint64_t index) {
  drain_audio();
  write_frame(index);
}

void Capture::write_frame(uint64_t index) {
  if (video_.is_open()) {
    const pc::Frame& f = frame();
    video_.add_frame(f.rgb.data(), f.width, f.height);
  }
  // After a stop signal no output takes its name.
  if (options_.frames_dir.empty() || index < options_.first_frame || index > options_.last_frame ||
      index < next_frame_ || !error_.empty() || stop_signalled()) {
    return;
  }
  next_frame_ = index + 1;
  const pc::Frame& f = frame();
  const std::string path = frame_path(index);
  if (std::string refused = output_refusal("frame", path, options_.force, {}); !refused.empty()) {
    error_ = refused;
  } else {
    write_png(path, f.width, f.height, f.rgb, options_.force, &error_);
  }
}

void Capture::drain_audio() {
  audio_.clear();
  if (!mix_) return;
  if (!want_audio_ && !wav_.is_open() && !video_.is_open()) {
    mix_->discard();  // nobody listens: keep the devices' event lists short
    return;
  }
  mix_->drain(pc::now_ns(), audio_);
  wav_.write(audio_);
  video_.add_audio(audio_);
}

std::string Capture::start_video(const std::string& path) {
  if (video_.is_open()) return "already recording";
  hot_key_video_ = true;
  return video_.open(path, kSpeakerRate_hz);
}

std::string Capture::stop_video() {
  return video_.close();
}

void Capture::abandon() {
  video_.abandon();
  wav_.abandon();
  trace_.abandon();
}

std::string Capture::finish() {
  // Stopped by a signal (or a reader gone from a pipe): nothing takes its name, so no
  // file is replaced by a run cut short; what was being written is removed. Frames
  // written before the signal stay.
  if (stop_signalled()) {
    abandon();
    return {};
  }
  drain_audio();
  // A run whose output failed gives none of its outputs a name.
  std::string error = error_;
  if (error.empty() && wav_.failed()) error = wav_.error();
  if (error.empty() && trace_.failed()) error = trace_.error();
  if (error.empty() && video_.is_open()) error = video_.close();
  if (!error.empty() || stop_signalled()) {
    abandon();
    return stop_signalled() ? std::string() : error;
  }
  if (wav_.is_open() && !wav_.close()) error = wav_.error();
  if (error.empty()) {
    error = trace_.close();
  } else {
    trace_.abandon();
  }
  // A stop signal while the outputs were being finished: whatever had not taken its
  // name yet is gone, and the signal gives the run's status.
  return stop_signalled() ? std::string() : error;
}

}  // namespace host
