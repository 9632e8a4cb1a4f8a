// The progress bar of long headless work (a video, PNG frames) on a terminal: the
// virtual time rendered of the time expected, the wall time spent and the speed, on
// one line of standard error rewritten in place. Nothing when standard error is not a
// terminal.
#pragma once

#include <chrono>
#include <string>

#include "platform/machine.h"

namespace host {

// The line for `done_ns` of `expected_ns` virtual time (0: not known) after `wall_s`
// seconds, at most `columns` - 1 characters wide (0: not known, 80 assumed).
std::string render_progress_line(pc::time_ns done_ns, pc::time_ns expected_ns, double wall_s,
                                 int columns);

class RenderProgress {
 public:
  // Shows itself only when `wanted` and standard error is a terminal.
  RenderProgress(bool wanted, pc::time_ns expected_ns);
  ~RenderProgress() { finish(); }
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  // The virtual time expected, once it is known better.
  void set_expected(pc::time_ns expected_ns) { expected_ns_ = expected_ns; }
  // At every retrace; draws a few times a second at most.
  void update(pc::time_ns done_ns);
  // Clears the line.
  void finish();
  // Shows nothing from now on (an output has standard error).
  void hide() {
    finish();
    shown_ = false;
  }

 private:
  bool shown_ = false;
  bool drawn_ = false;
  pc::time_ns expected_ns_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_draw_;
};

}  // namespace host
