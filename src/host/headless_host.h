// The headless host: runs the virtual PC as fast as the host allows, presses the
// script's keys at their virtual times, and writes what was asked for: the trace,
// PNG frames, the speakers' sound as WAV, a video (with its chapters), the chapters,
// the keys. With --from it replays the run silently up to there and writes from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/capture.h"
#include "host/host_schedule.h"
#include "host/idle_end.h"
#include "host/options.h"
#include "host/program_runner.h"
#include "host/render_progress.h"
#include "host/session_keys.h"
#include "host/timeline.h"

namespace host {

class HeadlessHost : public AttachedHost {
 public:
  // recording_keys: also end the greetings after one cycle (the recording script).
  // probe: a run that writes nothing and says nothing, to learn the chapters (and the
  // length) of the same run with a video before ffmpeg starts; it holds the last screen
  // as the video would.
  HeadlessHost(const Options& options, std::vector<ScriptKey> keys, bool recording_keys,
               bool probe = false);

  // Before open(): the --video file's chapters, and the run's expected length.
  void set_video_chapters(std::string ffmetadata, pc::time_ns expected_end_ns);
  [[nodiscard]] std::string open();
  void start() override;
  // A video holds the last screen a few seconds when the program ended by itself.
  [[nodiscard]] std::string finish() override;

  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override;

  uint64_t frames() const { return frames_; }
  // The chapters of the frames written (or, probing, of those a video would get).
  const ChapterList& chapters() const { return capture_.chapters(); }
  // Whether --from was reached (the outputs began).
  bool began() const { return !capture_.quiet(); }

 private:
  Options options_;
  Capture capture_;
  HostSchedule schedule_;
  SessionKeys keys_;  // for --record-keys
  Seek seek_;         // to --from
  RenderProgress progress_;
  bool recording_keys_;
  bool probe_;
  // Without --until: the end of a run nobody types into any more.
  std::optional<IdleEnd> idle_end_;
  uint64_t frames_ = 1;  // frame 0 at power-on
};

// Runs `program` on a fresh virtual PC under the headless host; prints the final
// text screen to stdout and a run-time error's line to stderr. Returns the exit status: the
// program's exit code, kHostFailureStatus when an output (standard output among them)
// could not be written, or 128 + N after stop signal N. A video's chapters come from a
// silent run of the same keys first.
int run_headless(const Options& options, std::vector<ScriptKey> keys, bool recording_keys,
                 void (*program)());

}  // namespace host
