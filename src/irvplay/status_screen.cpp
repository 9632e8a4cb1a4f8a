// The progress line and the song's view under it, drawn in place on the terminal.
#include "irvplay/status_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "host/terminal_colour.h"
#include "irvplay/terminal.h"

namespace irvplay {

namespace {

constexpr const char* kClearToEndOfLine = "\x1b[K";
constexpr const char* kClearToEndOfScreen = "\x1b[J";

std::string cursor_up(size_t lines) {
  return "\x1b[" + std::to_string(lines) + "A";
}

}  // namespace

StatusScreen::StatusScreen(std::ostream& err, bool shown, Progress base, bool view)
    : err_(err),
      shown_(shown),
      view_(view),
      colour_(host::colour_wanted(::isatty(STDERR_FILENO) != 0, std::getenv("NO_COLOR"),
                                  std::getenv("TERM"))),
      progress_(std::move(base)) {}

void StatusScreen::set_states(std::optional<int> volume_pct, const std::string& pass) {
  if (volume_pct == progress_.volume_pct && pass == progress_.pass) return;
  progress_.volume_pct = volume_pct;
  progress_.pass = pass;
  drawn_ = false;
}

void StatusScreen::set_paused(bool paused) {
  progress_.paused = paused;
  drawn_ = false;
}

void StatusScreen::toggle_view() {
  view_ = !view_;
  drawn_ = false;
}

void StatusScreen::show(const RowEvent* row, int64_t elapsed_ns, const ViewInput& view) {
  if (!shown_ || row == nullptr) return;
  const int64_t elapsed_s = std::max<int64_t>(elapsed_ns, 0) / pc::kNsPerSecond;
  const auto now = std::make_tuple(row->order, row->pattern, row->row, elapsed_s);
  const bool moved = now != last_;
  last_ = now;
  progress_.order = row->order;
  progress_.pattern = row->pattern;
  progress_.row = row->row;
  progress_.elapsed_ns = std::max<int64_t>(elapsed_ns, 0);
  if (view_ || !view_lines_.empty()) {
    show_with_view(view);
  } else if (!drawn_ || moved) {
    show_line_only();
  }
}

void StatusScreen::show_line_only() {
  // One column short of the width, so the line never wraps.
  const int columns = terminal_columns(STDERR_FILENO);
  line_ = progress_line(progress_, columns > 1 ? columns - 1 : 0);
  err_ << '\r' << line_ << kClearToEndOfLine << std::flush;
  drawn_ = true;
}

void StatusScreen::show_with_view(const ViewInput& view) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_frame_ < kViewFrame) return;
  const int columns = terminal_columns(STDERR_FILENO);
  const int width = columns > 1 ? columns - 1 : 0;
  const std::string line = progress_line(progress_, static_cast<size_t>(width));
  // The line and the view together stay within the screen's height, so that the
  // cursor can always go back up to the line.
  const int rows = terminal_rows(STDERR_FILENO);
  std::vector<std::string> lines;
  if (view_ && width > 0) lines = view_lines(view, width, rows > 1 ? rows - 1 : 0, colour_);
  if (drawn_ && line == line_ && lines == view_lines_) return;
  // The view's lines first, down from the line, then back up to rewrite the line, so
  // the cursor rests at its end as it does without the view.
  std::string frame;
  for (const std::string& text : lines) frame += "\n" + text + kClearToEndOfLine;
  size_t down = lines.size();
  if (view_lines_.size() > lines.size()) {
    if (lines.empty()) {
      frame += "\n";
      down = 1;
    }
    frame += kClearToEndOfScreen;
  }
  if (down > 0) frame += cursor_up(down);
  frame += "\r" + line + kClearToEndOfLine;
  err_ << frame << std::flush;
  line_ = line;
  view_lines_ = std::move(lines);
  drawn_ = true;
  last_frame_ = now;
}

void StatusScreen::end() {
  if (!shown_ || line_.empty()) return;
  err_ << '\r' << line_ << kClearToEndOfLine << '\n';
  if (!view_lines_.empty()) err_ << kClearToEndOfScreen;
  err_ << std::flush;
  view_lines_.clear();
  shown_ = false;
}

}  // namespace irvplay
