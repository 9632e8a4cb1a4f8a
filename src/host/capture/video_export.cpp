// The ffmpeg process of a video: its arguments, the two pipes it reads, and the waits on it,
// each with its limit.
#include "host/capture/video_export.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/capture/chapters.h"
#include "host/capture/frame_stream.h"
#include "host/capture/output_file.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"
#include "platform/vga.h"

extern char** environ;

namespace host {

namespace {

// The VGA's vertical refresh as a fraction for ffmpeg.
constexpr const char* kFrameRate = "70086/1000";
// Bytes pending per pipe before add_frame waits for ffmpeg to catch up.
constexpr size_t kPendingLimit = 32u << 20;
// A larger pipe means fewer, larger writes (Linux allows up to 1 MB unprivileged).
constexpr int kPipeBytes = 1 << 20;
// How long ffmpeg may take nothing from a full pipe before it counts as stuck, and
// how long it may take to finish the file once its input has ended.
constexpr auto kStallLimit = std::chrono::seconds(10);
constexpr auto kFinishLimit = std::chrono::seconds(120);
constexpr int kPollStep_ms = 100;
// How long ffmpeg may take nothing before the disk under the video is looked at.
constexpr auto kFullDiskCheck = std::chrono::seconds(1);
// ffmpeg's longest line kept for a message.
constexpr size_t kMaxMessageBytes = 400;

std::string lower_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool ffmpeg_available() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/ffmpeg";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

namespace {

bool is_mp4_family(const std::string& ext) {
  return ext == ".mp4" || ext == ".mov" || ext == ".m4v";
}

// A stream is told its container by name; one without a known extension (/dev/stdout)
// gets the MP4's codecs in Matroska, which needs no going back over what was written.
bool stream_in_matroska(const std::string& ext) {
  return !is_mp4_family(ext) && ext != ".mkv" && ext != ".webm";
}

}  // namespace

FramePixels video_frame_pixels(const std::string& path, bool to_stream) {
  const std::string ext = lower_extension(path);
  const bool yuv = is_mp4_family(ext) || ext == ".webm" || (to_stream && stream_in_matroska(ext));
  return yuv ? FramePixels::kYuv420Bt709 : FramePixels::kRgb24;
}

std::vector<std::string> ffmpeg_arguments(const std::string& path, [[maybe_unused]] int width,
                                          [[maybe_unused]] int height, int audio_rate_hz,
                                          bool to_stream) {
  std::vector<std::string> args = {
      "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // The first error (a full disk) ends ffmpeg, rather than letting it run on.
      "-xerror",
      // Video on standard input, audio on descriptor 3.
      // Both inputs are fully described (the frames by their stream's header), so
      // ffmpeg must not wait for seconds of one of them to analyse it while the other
      // fills up.
      "-f", "matroska", "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64",
      "-i", "pipe:0", "-f", "s16le", "-ar", std::to_string(audio_rate_hz), "-ac", "2", "-probesize",
      "32", "-analyzeduration", "0", "-thread_queue_size", "1024", "-i", "pipe:3", "-map", "0:v",
      "-map", "1:a",
      // Each frame keeps its time on the VGA's frame grid; a still picture is one
      // frame for as long as it stays.
      "-r", kFrameRate};
  const std::string ext = lower_extension(path);
  const bool h264 = is_mp4_family(ext) || (to_stream && stream_in_matroska(ext));
  if (h264 || ext == ".mkv" || ext == ".webm") args.insert(args.end(), {"-fps_mode", "vfr"});
  if (h264) {
    // High profile tuned for flat colours and hard edges. Measured on the demo's
    // pictures: superfast with veryfast's macroblock tree (without it superfast's file
    // is half again as large) encodes in two thirds of veryfast's time, at 1.15 times
    // its size for CRF 20.
    args.insert(args.end(), {"-c:v", "libx264", "-profile:v", "high", "-preset", "superfast",
                             "-tune", "animation", "-x264-params", "mbtree=1:rc-lookahead=20",
                             "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"});
    if (to_stream && is_mp4_family(ext)) {
      // A stream cannot be gone back over for the index: a fragmented MP4 carries it
      // piece by piece.
      args.insert(args.end(), {"-movflags", "+frag_keyframe+empty_moov+default_base_moof"});
    } else if (ext == ".mp4" || ext == ".m4v") {
      args.insert(args.end(), {"-movflags", "+faststart"});
    }
  } else if (ext == ".mkv") {
    args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-c:a", "flac"});
  } else if (ext == ".webm") {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                             "-c:a", "libopus"});
  }
  if (to_stream) {
    // The stream is descriptor 4, opened by this program (a FIFO, a terminal, its own
    // standard output or error): ffmpeg's name for it says nothing of the container.
    const char* format = ext == ".mov"        ? "mov"
                         : ext == ".mkv"      ? "matroska"
                         : ext == ".webm"     ? "webm"
                         : is_mp4_family(ext) ? "mp4"
                                              : "matroska";
    args.insert(args.end(), {"-f", format, "pipe:4"});
  } else {
    args.push_back(path);
  }
  return args;
}

VideoExport::~VideoExport() {
  if (is_open()) abandon();
}

std::string VideoExport::open(const std::string& path, int audio_rate_hz, int width, int height,
                              bool replace, const std::string& chapters_path) {
  if (!ffmpeg_available()) return "ffmpeg not found: install it to write videos";
  path_ = path;
  // ffmpeg writes a temporary file beside a file target; a stream target is opened here
  // (a FIFO waits for its reader) and handed to ffmpeg as a descriptor.
  const bool to_stream = output_target(path).kind == OutputKind::kStream;
  if (std::string refused = to_stream ? output_.open("video", path, replace)
                                      : output_.prepare("video", path, replace);
      !refused.empty()) {
    return refused;
  }
  // Above the descriptors the child's other dup2s write to, so none of them replaces it.
  const UniqueFd stream(to_stream ? ::fcntl(::fileno(output_.file()), F_DUPFD_CLOEXEC, 10) : -1);
  width_ = width;
  height_ = height;
  pixels_ = video_frame_pixels(path, to_stream);
  Pipe video;
  Pipe audio;
  Pipe messages;
  if (!open_pipe(video) || !open_pipe(audio) || !open_pipe(messages)) {
    return "cannot start ffmpeg: " + std::string(std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, video.read_end.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, audio.read_end.get(), 3);
  posix_spawn_file_actions_adddup2(&actions, messages.write_end.get(), 2);
  if (stream.is_open()) posix_spawn_file_actions_adddup2(&actions, stream.get(), 4);
  // ffmpeg runs in a process group of its own: Ctrl+C on the terminal reaches only
  // this program, which then ends ffmpeg itself. The signals this program catches or
  // ignores are ffmpeg's defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> args = ffmpeg_arguments(path, width, height, audio_rate_hz, to_stream);
  if (!to_stream) args.back() = output_.path();
  if (!chapters_path.empty()) add_chapter_input(args, chapters_path);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = ::posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // ffmpeg's ends are ffmpeg's alone now.
  video.read_end.reset();
  audio.read_end.reset();
  messages.write_end.reset();
  if (spawned != 0) {
    pid_ = -1;
    output_.discard();
    return "cannot start ffmpeg: " + std::string(std::strerror(spawned));
  }
  video_.fd = std::move(video.write_end);
  audio_.fd = std::move(audio.write_end);
  messages_fd_ = std::move(messages.read_end);
  // Writes never block: pump() waits with poll instead, so neither stream can stall
  // the other.
  for (const int fd : {video_.fd.get(), audio_.fd.get()}) {
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
  }
  ::fcntl(messages_fd_.get(), F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
  frames_ = 0;
  sent_ = 0;
  source_w_ = source_h_ = 0;
  source_.clear();
  video_.push(frame_stream_header(width_, height_, pixels_));
  broken_ = false;
  reaped_ = false;
  status_ = 0;
  message_.clear();
  last_message_.clear();
  message_lines_ = 0;
  return {};
}

std::vector<uint8_t> VideoExport::Pending::take_spare() {
  if (spare.empty()) return {};
  std::vector<uint8_t> buffer = std::move(spare.back());
  spare.pop_back();
  buffer.clear();
  return buffer;
}

void VideoExport::Pending::push(std::vector<uint8_t> buffer) {
  bytes += buffer.size();
  buffers.push_back(std::move(buffer));
}

bool VideoExport::Pending::write_some() {
  while (!buffers.empty()) {
    std::vector<uint8_t>& front = buffers.front();
    const ssize_t n = ::write(fd.get(), front.data() + sent, front.size() - sent);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    sent += static_cast<size_t>(n);
    bytes -= static_cast<size_t>(n);
    if (sent < front.size()) return true;  // the pipe is full
    if (spare.size() < 4) spare.push_back(std::move(front));
    buffers.pop_front();
    sent = 0;
  }
  return true;
}

void VideoExport::Pending::clear() {
  buffers.clear();
  spare.clear();
  sent = bytes = 0;
  fd.reset();
}

void VideoExport::add_frame(const uint8_t* rgb, int width, int height) {
  // After a stop signal the video is dropped: nothing more to queue.
  if (!is_open() || broken_ || stop_signalled()) return;
  // Many frames repeat the one before: they are not sent, the one before stays.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  if (frames_ == 0 || width != source_w_ || height != source_h_ || source_.size() != bytes ||
      std::memcmp(source_.data(), rgb, bytes) != 0) {
    source_.assign(rgb, rgb + bytes);
    source_w_ = width;
    source_h_ = height;
    if (pixels_ == FramePixels::kYuv420Bt709) {
      yuv_scaler_.scale(rgb, width, height, width_, height_, scaled_);
    } else {
      scaler_.scale(rgb, width, height, width_, height_, scaled_);
    }
    send_frame(frames_);
  }
  ++frames_;
  pump(kPendingLimit);
}

void VideoExport::send_frame(uint64_t index) {
  std::vector<uint8_t> buffer = video_.take_spare();
  buffer.reserve(scaled_.size() + 64);
  // Frame n begins n refresh periods after the first, in whole microseconds.
  constexpr uint64_t kRefresh_mHz = pc::kRefreshMilliHz;
  const uint64_t time_us = (index * 1'000'000'000 + kRefresh_mHz / 2) / kRefresh_mHz;
  append_frame_block(buffer, time_us, scaled_.size());
  buffer.insert(buffer.end(), scaled_.begin(), scaled_.end());
  video_.push(std::move(buffer));
  sent_ = index + 1;
}

void VideoExport::add_audio(const std::vector<int16_t>& stereo) {
  if (!is_open() || broken_ || stop_signalled() || stereo.empty()) return;
  std::vector<uint8_t> buffer = audio_.take_spare();
  buffer.resize(stereo.size() * 2);
  for (size_t i = 0; i < stereo.size(); ++i) {
    const auto v = static_cast<uint16_t>(stereo[i]);
    buffer[2 * i] = static_cast<uint8_t>(v);
    buffer[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  audio_.push(std::move(buffer));
  pump(kPendingLimit);
}

bool VideoExport::read_messages() {
  if (!messages_fd_.is_open()) return false;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(messages_fd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    if (n == 0) {
      messages_fd_.reset();
      if (!message_.empty()) last_message_ = message_;
      message_.clear();
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        if (!message_.empty()) {
          last_message_ = message_;
          ++message_lines_;
        }
        message_.clear();
      } else if (message_.size() < kMaxMessageBytes) {
        message_ += c;
      }
    }
  }
}

bool VideoExport::disk_full() const {
  std::filesystem::path folder = std::filesystem::path(output_.path()).parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs disk {};
  return ::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0;
}

bool VideoExport::ffmpeg_ended() {
  if (reaped_) return true;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != pid_) return false;
  reaped_ = true;
  status_ = status;
  return true;
}

void VideoExport::pump(size_t limit) {
  auto last_progress = std::chrono::steady_clock::now();
  for (;;) {
    read_messages();
    // ffmpeg says only what went wrong (a full disk, ...), and stops at the first error.
    if (message_lines_ > 0) {
      broken_ = true;
      return;
    }
    const size_t before = video_.bytes + audio_.bytes;
    if (!video_.write_some() || !audio_.write_some()) {
      broken_ = true;  // ffmpeg has gone
      return;
    }
    if (video_.bytes <= limit && audio_.bytes <= limit) return;
    if (stop_signalled()) return;  // the caller ends the run, and the video with it
    if (ffmpeg_ended()) {
      broken_ = true;
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (video_.bytes + audio_.bytes < before) last_progress = now;
    if (now - last_progress > kFullDiskCheck && disk_full()) {
      broken_ = true;  // ffmpeg waits on a write that cannot succeed
      last_message_ = std::strerror(ENOSPC);
      return;
    }
    if (now - last_progress > kStallLimit) {
      broken_ = true;  // alive but no longer reading
      last_message_ = "ffmpeg stopped reading its input";
      return;
    }
    pollfd fds[3];
    nfds_t count = 0;
    if (video_.bytes > 0) fds[count++] = {video_.fd.get(), POLLOUT, 0};
    if (audio_.bytes > 0) fds[count++] = {audio_.fd.get(), POLLOUT, 0};
    if (messages_fd_.is_open()) fds[count++] = {messages_fd_.get(), POLLIN, 0};
    ::poll(fds, count, kPollStep_ms);
  }
}

std::string VideoExport::failure_message() const {
  std::string message = "ffmpeg could not write " + quoted_text(path_);
  if (!last_message_.empty()) message += ": " + escaped_text(last_message_);
  return message;
}

void VideoExport::abandon() {
  if (!is_open()) return;
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  video_.clear();
  audio_.clear();
  messages_fd_.reset();
  pid_ = -1;
  output_.discard();
}

std::string VideoExport::close() {
  if (!is_open()) return "video not started";
  // The last picture lasts to the video's end: when it was held, it is sent again
  // for the last few frames' times. The encoder decodes a few frames behind the
  // ones it shows, and the file's length follows the decoding times: one frame at
  // the end would leave that length short by the whole hold.
  if (!broken_ && !stop_signalled()) {
    constexpr uint64_t kTail = 4;
    for (uint64_t i = std::max(sent_, frames_ > kTail ? frames_ - kTail : 0); i < frames_; ++i) {
      send_frame(i);
    }
  }
  if (!broken_) pump(0);
  if (stop_signalled() || (video_.bytes + audio_.bytes > 0 && !broken_)) {
    abandon();
    return stop_signalled() ? std::string() : failure_message();
  }
  video_.clear();
  audio_.clear();
  // ffmpeg now encodes what it holds and ends; its messages end with it.
  const auto start = std::chrono::steady_clock::now();
  while (!ffmpeg_ended()) {
    if (stop_signalled() || std::chrono::steady_clock::now() - start > kFinishLimit) break;
    read_messages();
    if (messages_fd_.is_open()) {
      pollfd fds{messages_fd_.get(), POLLIN, 0};
      ::poll(&fds, 1, kPollStep_ms);
    } else {
      ::poll(nullptr, 0, kPollStep_ms);
    }
  }
  if (!reaped_) {
    if (!stop_signalled()) last_message_ = "ffmpeg did not finish in time";
    abandon();
    return stop_signalled() ? std::string() : failure_message();
  }
  while (read_messages()) {
  }
  const bool written = !broken_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  messages_fd_.reset();
  pid_ = -1;
  if (!written) {
    output_.discard();
    return failure_message();
  }
  return output_.close();
}

}  // namespace host
