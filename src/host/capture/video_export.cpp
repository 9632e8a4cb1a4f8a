#include "host/capture/video_export.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace host {

namespace {

// The VGA's vertical refresh as a fraction for ffmpeg.
constexpr const char* kFrameRate = "70086/1000";
// Bytes pending per pipe before add_frame waits for ffmpeg to catch up.
constexpr size_t kPendingLimit = 32u << 20;
// A larger pipe means fewer, larger writes (Linux allows up to 1 MB unprivileged).
constexpr int kPipeBytes = 1 << 20;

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

std::vector<std::string> ffmpeg_arguments(const std::string& path, int width, int height,
                                          int audio_rate_hz) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> args = {
      "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // Video on standard input, audio on descriptor 3.
      // Both inputs are fully described, so ffmpeg must not wait for seconds of one
      // of them to analyse it while the other fills up.
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-framerate", kFrameRate, "-probesize",
      "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:0", "-f", "s16le",
      "-ar", std::to_string(audio_rate_hz), "-ac", "2", "-probesize", "32", "-analyzeduration", "0",
      "-thread_queue_size", "1024", "-i", "pipe:3", "-map", "0:v", "-map", "1:a"};
  const std::string ext = lower_extension(path);
  if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-pix_fmt",
                             "yuv420p", "-c:a", "aac", "-b:a", "192k"});
    if (ext != ".mov") args.insert(args.end(), {"-movflags", "+faststart"});
  } else if (ext == ".mkv") {
    args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-c:a", "flac"});
  } else if (ext == ".webm") {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                             "-c:a", "libopus"});
  }
  args.push_back(path);
  return args;
}

VideoExport::~VideoExport() {
  if (is_open()) close();
}

std::string VideoExport::open(const std::string& path, int audio_rate_hz, int width, int height) {
  if (!ffmpeg_available()) return "ffmpeg not found: install it to write videos";
  path_ = path;
  width_ = width;
  height_ = height;
  int video_pipe[2];
  int audio_pipe[2];
  if (::pipe2(video_pipe, O_CLOEXEC) != 0)
    return "cannot start ffmpeg: " + std::string(std::strerror(errno));
  if (::pipe2(audio_pipe, O_CLOEXEC) != 0) {
    ::close(video_pipe[0]);
    ::close(video_pipe[1]);
    return "cannot start ffmpeg: " + std::string(std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, video_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, audio_pipe[0], 3);
  const std::vector<std::string> args = ffmpeg_arguments(path, width, height, audio_rate_hz);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = ::posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(video_pipe[0]);
  ::close(audio_pipe[0]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(video_pipe[1]);
    ::close(audio_pipe[1]);
    return "cannot start ffmpeg: " + std::string(std::strerror(spawned));
  }
  video_.fd = video_pipe[1];
  audio_.fd = audio_pipe[1];
  // Writes never block: pump() waits with poll instead, so neither stream can stall
  // the other.
  for (const int fd : {video_.fd, audio_.fd}) {
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
  }
  ::signal(SIGPIPE, SIG_IGN);
  frames_ = 0;
  broken_ = false;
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
    const ssize_t n = ::write(fd, front.data() + sent, front.size() - sent);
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
  fd = -1;
}

void VideoExport::add_frame(const uint8_t* rgb, int width, int height) {
  if (!is_open() || broken_) return;
  // Many frames repeat the one before: scale only what changed.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  if (width != source_w_ || height != source_h_ || source_.size() != bytes ||
      std::memcmp(source_.data(), rgb, bytes) != 0) {
    source_.assign(rgb, rgb + bytes);
    source_w_ = width;
    source_h_ = height;
    scaler_.scale(rgb, width, height, width_, height_, scaled_);
  }
  std::vector<uint8_t> buffer = video_.take_spare();
  buffer.assign(scaled_.begin(), scaled_.end());
  video_.push(std::move(buffer));
  ++frames_;
  pump(kPendingLimit);
}

void VideoExport::add_audio(const std::vector<int16_t>& stereo) {
  if (!is_open() || broken_ || stereo.empty()) return;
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

void VideoExport::pump(size_t limit) {
  for (;;) {
    if (!video_.write_some() || !audio_.write_some()) {
      broken_ = true;  // ffmpeg has gone
      return;
    }
    if (video_.bytes <= limit && audio_.bytes <= limit) return;
    pollfd fds[2];
    nfds_t count = 0;
    if (video_.bytes > 0) fds[count++] = {video_.fd, POLLOUT, 0};
    if (audio_.bytes > 0) fds[count++] = {audio_.fd, POLLOUT, 0};
    ::poll(fds, count, 1000);
  }
}

std::string VideoExport::close() {
  if (!is_open()) return "video not started";
  if (!broken_) pump(0);
  ::close(video_.fd);
  ::close(audio_.fd);
  video_.clear();
  audio_.clear();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (broken_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "ffmpeg could not write '" + path_ + "'";
  }
  return {};
}

}  // namespace host
