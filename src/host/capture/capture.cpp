// A host's outputs opened, fed at each frame and trace line, and finished or abandoned
// together.
#include "host/capture/capture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host/capture/output_file.h"
#include "host/quoted_text.h"
#include "host/scene_titles.h"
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
        refusal("WAV file", options_.wav_path), refusal("video", options_.video_path),
        refusal("chapters file", options_.chapters_path),
        refusal("key script", options_.record_keys_path)}) {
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
  for (const std::string* path : {&options_.trace_path, &options_.wav_path, &options_.video_path,
                                  &options_.chapters_path, &options_.record_keys_path}) {
    if (path->empty() || *path == "-") continue;
    const int standard_fd = output_target(*path).standard_fd;
    if (standard_fd == STDOUT_FILENO) has_stdout_ = true;
    if (standard_fd == STDERR_FILENO && path != &options_.trace_path) has_stderr_ = true;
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
    std::string chapters_path;
    if (!video_chapters_.empty()) {
      video_metadata_ = std::make_unique<MetadataFile>(video_chapters_);
      chapters_path = video_metadata_->path();
    }
    if (std::string error = video_.open(options_.video_path, kSpeakerRate_hz, kVideoWidth,
                                        kVideoHeight, options_.force, chapters_path);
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
  return !error_.empty() || frames_.failed() || (video_.failed() && !hot_key_video_) ||
         wav_.failed() || trace_.failed();
}

void Capture::start() {
  mix_ = std::make_unique<SpeakerMix>(kSpeakerRate_hz);
  frame_stamp_.reset();
  scene_ = 0;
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

void Capture::restart() {
  mix_ = std::make_unique<SpeakerMix>(kSpeakerRate_hz);
  frame_stamp_.reset();
  scene_ = 0;
}

void Capture::on_trace(const std::string& line) {
  if (const std::optional<int> scene = scene_of_trace(line)) scene_ = *scene;
  trace_.write(line);
}

void Capture::on_retrace(uint64_t index) {
  if (!chapter_writers_.empty()) reap_chapter_writers(false);
  drain_audio();
  if (begin_) set_quiet(false);
  write_frame(index);
}

void Capture::write_frame(uint64_t index) {
  if (quiet_) return;
  chapters_.on_frame(chapters_.frames(), scene_);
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
    return;
  }
  // Not rendered afresh since the frame before: the same picture.
  frames_.add(path, f.width, f.height, f.rgb, frame_version_ == queued_frame_version_,
              options_.force);
  queued_frame_version_ = frame_version_;
}

void Capture::drain_audio() {
  audio_.clear();
  if (!mix_) return;
  if (!want_audio_ && !wav_.is_open() && !video_.is_open()) {
    mix_->discard();  // nobody listens: keep the devices' event lists short
    return;
  }
  mix_->drain(pc::now_ns(), audio_);
  if (quiet_) {
    // Mixed, so that the resamplers stand where a run from power-on has them.
    audio_.clear();
    return;
  }
  wav_.write(audio_);
  video_.add_audio(audio_);
}

std::string Capture::start_video(const std::string& path) {
  if (video_.is_open()) return "already recording";
  hot_key_video_ = true;
  chapters_.clear();
  return video_.open(path, kSpeakerRate_hz);
}

std::string Capture::stop_video() {
  const std::string path = video_.path();
  if (std::string error = video_.close(); !error.empty()) return error;
  put_chapters_into(path);
  return {};
}

void Capture::put_chapters_into(const std::string& path) {
  const std::string ffmetadata = chapters_.ffmetadata();
  if (ffmetadata.empty()) return;
  chapter_writers_.push_back(std::make_unique<ChapterWriter>());
  chapter_writers_.back()->start(path, ffmetadata);
}

void Capture::reap_chapter_writers(bool wait) {
  std::erase_if(chapter_writers_, [&](const std::unique_ptr<ChapterWriter>& writer) {
    if (!writer->done(wait)) return false;
    if (!writer->error().empty() && !has_stderr_) {
      std::fprintf(stderr, "ironvalve: %s: no chapters (%s)\n",
                   quoted_text(writer->video_path()).c_str(), writer->error().c_str());
    }
    return true;
  });
}

void Capture::abandon() {
  // Frames being written when the run stopped do not take their names; the run is
  // failing already, so what failed among them adds nothing.
  static_cast<void>(frames_.finish());
  video_.abandon();
  video_metadata_.reset();
  chapter_writers_.clear();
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
  if (std::string frames_error = frames_.finish(); error.empty()) error = frames_error;
  if (error.empty() && wav_.failed()) error = wav_.error();
  if (error.empty() && trace_.failed()) error = trace_.error();
  if (error.empty() && video_.is_open()) {
    const std::string path = video_.path();
    error = video_.close();
    video_metadata_.reset();
    // A recording started in the window learnt its scenes as it went; without them it
    // is still a video.
    if (error.empty() && hot_key_video_) put_chapters_into(path);
  }
  reap_chapter_writers(true);
  if (!error.empty() || stop_signalled()) {
    abandon();
    return stop_signalled() ? std::string() : error;
  }
  if (wav_.is_open() && !wav_.close()) error = wav_.error();
  if (error.empty() && !options_.chapters_path.empty()) {
    error = write_whole_file("chapters file", options_.chapters_path, chapters_.ffmetadata(),
                             options_.force);
  }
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
