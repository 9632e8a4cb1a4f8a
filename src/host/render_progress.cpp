// The progress line of a long headless render: its text, the terminal's width and the redraw.
#include "host/render_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/device.h"

namespace host {

namespace {

constexpr auto kDrawEvery = std::chrono::milliseconds(250);
constexpr int kDefaultColumns = 80;
constexpr int kMaxBarWidth = 40;
constexpr const char* kClearToEndOfLine = "\x1b[K";

std::string clock_text(double seconds) {
  const auto total = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

int terminal_width(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

std::string render_progress_line(pc::time_ns done_ns, pc::time_ns expected_ns, double wall_s,
                                 int columns) {
  const double done_s = static_cast<double>(done_ns) / pc::kNsPerSecond;
  const double expected_s = static_cast<double>(expected_ns) / pc::kNsPerSecond;
  char speed[32];
  std::snprintf(speed, sizeof speed, "%.1fx", wall_s > 0 ? done_s / wall_s : 0.0);
  std::string figures = clock_text(done_s);
  if (expected_ns > 0) figures += " / " + clock_text(expected_s);
  figures += "  wall " + clock_text(wall_s) + "  " + speed;
  const int width = (columns > 0 ? columns : kDefaultColumns) - 1;
  const int room = width - static_cast<int>(figures.size()) - 3;  // "[" "]" " "
  if (expected_ns <= 0 || room < 10)
    return figures.substr(0, static_cast<size_t>(std::max(width, 0)));
  const int bar = std::min(room, kMaxBarWidth);
  const double part = std::clamp(done_s / expected_s, 0.0, 1.0);
  const int filled = static_cast<int>(part * bar);
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(bar - filled), '.');
  line += "] ";
  line += figures;
  return line;
}

RenderProgress::RenderProgress(bool wanted, pc::time_ns expected_ns)
    : shown_(wanted && ::isatty(STDERR_FILENO) != 0),
      expected_ns_(expected_ns),
      start_(std::chrono::steady_clock::now()),
      next_draw_(start_) {}

void RenderProgress::update(pc::time_ns done_ns) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + kDrawEvery;
  const double wall_s = std::chrono::duration<double>(now - start_).count();
  const std::string line =
      render_progress_line(done_ns, expected_ns_, wall_s, terminal_width(STDERR_FILENO));
  std::fprintf(stderr, "\r%s%s", line.c_str(), kClearToEndOfLine);
  std::fflush(stderr);
  drawn_ = true;
}

void RenderProgress::finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%s", kClearToEndOfLine);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace host
