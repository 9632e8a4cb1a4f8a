// What live play shows on standard error: the progress line, rewritten in place, and
// under it, when asked, the view of the song.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "irvplay/progress.h"
#include "irvplay/song.h"
#include "irvplay/song_view.h"

namespace irvplay {

// The view is drawn at most this often.
inline constexpr std::chrono::milliseconds kViewFrame{40};

class StatusScreen {
 public:
  // Draws nothing unless `shown`; `view` shows the view from the start. Colour follows
  // the terminal's conventions (NO_COLOR, TERM=dumb).
  StatusScreen(std::ostream& err, bool shown, Progress base, bool view);

  // The line (and the view, from `view`) for the row heard and the time in the song,
  // drawn when something on it changed; with the view, at most once a frame.
  void show(const RowEvent* row, int64_t elapsed_ns, const ViewInput& view);
  // The terminal may have been written over: draw again at the next show.
  void redraw() { drawn_ = false; }
  // The volume (when it is to be shown) and --loop's pass (or "").
  void set_states(std::optional<int> volume_pct, const std::string& pass);
  void set_paused(bool paused);
  bool view_shown() const { return view_; }
  // Shows or hides the view from the next show on.
  void toggle_view();
  // Leaves the last line standing, drawn once more (Ctrl+C throws away what the
  // terminal had not shown yet), and the view's lines cleared.
  void end();

 private:
  void show_line_only();
  void show_with_view(const ViewInput& view);

  std::ostream& err_;
  bool shown_;
  bool view_;
  bool colour_;
  Progress progress_;
  bool drawn_ = false;
  std::string line_;
  std::tuple<uint16_t, uint16_t, uint16_t, int64_t> last_{};
  std::vector<std::string> view_lines_;  // those on the screen under the line
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace irvplay
