#include "irvplay/live.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/quoted_text.h"
#include "host/speaker_mix.h"
#include "host/speakers/sdl_audio.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "irvplay/progress.h"
#include "irvplay/song.h"
#include "irvplay/terminal.h"

namespace irvplay {

namespace {

// Virtual time moves on in small steps, as fast as the speakers take the sound.
constexpr int64_t kStep_ns = 5'000'000;
// The speakers' queue is kept filled to the target; every underrun raises the target
// a little, up to the most.
constexpr double kQueueTarget_ms = 40;
constexpr double kQueueRaise_ms = 10;
constexpr double kQueueMost_ms = 100;
// Sleeps between looks at the queue, and the most steps made without a look at the
// keys.
constexpr int kWait_ms = 10;
constexpr int kStepsBetweenLooks = 8;
// When the queue has run dry at the end, the device still plays its last block.
constexpr int kLastBlock_ms = 60;
// The progress line shows the song's length when it ends within this time.
constexpr int64_t kLongestMeasured_ns = 15LL * 60 * 1'000'000'000;
constexpr const char* kClearToEndOfLine = "\x1b[K";

// The progress line on standard error, written only when something on it changed.
class ProgressOut {
 public:
  ProgressOut(std::ostream& err, bool shown, Progress base)
      : err_(err), shown_(shown), progress_(std::move(base)) {}

  void show(const RowEvent* row, int64_t elapsed_ns) {
    if (!shown_ || row == nullptr) return;
    const int64_t elapsed_s = std::max<int64_t>(elapsed_ns, 0) / 1'000'000'000;
    const auto now = std::make_tuple(row->order, row->pattern, row->row, elapsed_s);
    if (drawn_ && now == last_) return;
    last_ = now;
    progress_.order = row->order;
    progress_.pattern = row->pattern;
    progress_.row = row->row;
    progress_.elapsed_ns = std::max<int64_t>(elapsed_ns, 0);
    // One column short of the width, so the line never wraps.
    const int columns = terminal_columns(STDERR_FILENO);
    line_ = progress_line(progress_, columns > 1 ? columns - 1 : 0);
    err_ << '\r' << line_ << kClearToEndOfLine << std::flush;
    drawn_ = true;
  }
  // The terminal may have been written over: draw the line again at the next show.
  void redraw() { drawn_ = false; }
  // Leaves the last line standing, drawn once more (Ctrl+C throws away what the
  // terminal had not shown yet).
  void end() {
    if (!shown_ || line_.empty()) return;
    err_ << '\r' << line_ << kClearToEndOfLine << '\n' << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool shown_;
  Progress progress_;
  bool drawn_ = false;
  std::string line_;
  std::tuple<uint16_t, uint16_t, uint16_t, int64_t> last_{};
};

enum class End { kSong, kKey, kSignal };

class LivePlay {
 public:
  LivePlay(const Options& options, Song& song, host::SdlAudio& audio, std::ostream& out,
           std::ostream& err, bool show, std::optional<int64_t> total_ns)
      : options_(options),
        song_(song),
        audio_(audio),
        out_(out),
        progress_(
            err, show,
            Progress{
                .name = song.name(), .order_count = song.order_count(), .total_ns = total_ns}) {}

  End run() {
    bool playing = true;
    while (playing) {
      playing = song_.advance(kStep_ns);
      if (options_.trace_rows) out_.flush();
      send_sound(!playing);
      heard_.add(song_.take_rows());
      if (audio_.underruns() > underruns_) {
        underruns_ = audio_.underruns();
        target_ms_ = std::min(target_ms_ + kQueueRaise_ms, kQueueMost_ms);
      }
      if (!wait_while_queued(target_ms_)) return end_;
    }
    // The end of the song: all of it is heard before the device closes.
    if (!wait_while_queued(0)) return end_;
    for (int waited_ms = 0; waited_ms < kLastBlock_ms; waited_ms += kWait_ms) {
      if (!look_around(kWait_ms)) return end_;
    }
    return End::kSong;
  }

  void end_progress() { progress_.end(); }

 private:
  // The sound made since the last step, from the first tick on. The device starts
  // once a queue's worth is there, so it does not begin with a gap.
  void send_sound(bool last) {
    stereo_.clear();
    mix_.drain(song_.sound_until_ns(), stereo_);
    if (!song_.started()) return;
    if (started_) {
      audio_.add(stereo_);
      return;
    }
    held_.insert(held_.end(), stereo_.begin(), stereo_.end());
    if (last || held_ms() >= target_ms_) {
      audio_.add(held_);
      held_.clear();
      started_ = true;
    }
  }

  double held_ms() const {
    return static_cast<double>(held_.size() / 2) * 1000.0 / host::kSpeakerRate_hz;
  }

  // Sleeps while more than limit_ms of sound are queued. False when play is to stop
  // now. The queue shrinks by whole device blocks and holds more than a sleep's worth
  // after each, so the sleeps need not be short.
  bool wait_while_queued(double limit_ms) {
    if (audio_.queued_ms() <= limit_ms) {
      // Room for more: keys and signals are looked at every few steps only.
      if (++steps_unseen_ < kStepsBetweenLooks) return true;
      steps_unseen_ = 0;
      return look_around(0);
    }
    do {
      if (!look_around(kWait_ms)) return false;
    } while (audio_.queued_ms() > limit_ms);
    steps_unseen_ = 0;
    return true;
  }

  // Keys, signals and the progress line, sleeping up to wait_ms. False to stop now.
  bool look_around(int wait_ms) {
    if (keys_.resumed()) progress_.redraw();
    const double behind_ms = audio_.queued_ms() + held_ms();
    const int64_t heard_ns =
        song_.sound_until_ns() - song_.first_tick_ns() - static_cast<int64_t>(behind_ms * 1e6);
    progress_.show(heard_.at(heard_ns), heard_ns);
    if (keys_.wait_for_stop_key(wait_ms)) {
      end_ = End::kKey;
      return false;
    }
    if (host::stop_signalled()) {
      end_ = End::kSignal;
      return false;
    }
    return true;
  }

  const Options& options_;
  Song& song_;
  host::SdlAudio& audio_;
  std::ostream& out_;
  ProgressOut progress_;
  KeyboardTerminal keys_;
  host::SpeakerMix mix_;
  HeardRows heard_;
  std::vector<int16_t> stereo_;
  std::vector<int16_t> held_;
  bool started_ = false;
  double target_ms_ = kQueueTarget_ms;
  uint64_t underruns_ = 0;
  int steps_unseen_ = 0;
  End end_ = End::kSong;
};

// Opens the sound device with standard error sent to /dev/null meanwhile: without a
// device, the audio library's back ends print lines of their own diagnostics, and
// the one line that matters is irvplay's.
std::string open_quietly(host::SdlAudio& audio) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  std::string why = audio.open(host::kSpeakerRate_hz);
  if (saved >= 0 && null >= 0) ::dup2(saved, STDERR_FILENO);
  if (saved >= 0) ::close(saved);
  if (null >= 0) ::close(null);
  return why;
}

int play(const Options& options, std::ostream& out, std::ostream& err) {
  host::install_stop_signals();
  // With the rows traced to the same terminal the trace is the progress.
  const bool show =
      ::isatty(STDERR_FILENO) != 0 && !(options.trace_rows && ::isatty(STDOUT_FILENO) != 0);
  Song song(options, err);
  std::optional<int64_t> total_ns;
  if (options.seconds) {
    total_ns = static_cast<int64_t>(*options.seconds * 1e9);
  } else if (show) {
    const Measured measured = measure_length(song, kLongestMeasured_ns);
    if (measured.status != 0) return measured.status;
    total_ns = measured.length_ns;
  }
  if (host::stop_signalled()) return 128 + host::stop_signal_number();
  if (const int status = song.start(options.trace_rows ? &out : nullptr, show); status != 0) {
    return status;
  }
  host::SdlAudio audio;
  if (const std::string why = open_quietly(audio); !why.empty()) {
    err << "irvplay: cannot play to the speakers (" << host::escaped_text(why)
        << "); --wav OUT writes the sound to a file\n";
    return host::kHostFailureStatus;
  }
  LivePlay live(options, song, audio, out, err, show, total_ns);
  const End end = live.run();
  audio.close();  // at once after q or a signal; after the song, the queue is empty
  live.end_progress();
  out.flush();
  if (end == End::kSignal) return 128 + host::stop_signal_number();
  return 0;
}

}  // namespace

int play_live(const Options& options, std::ostream& out, std::ostream& err) {
  // Every way out goes through the destructors, which give the terminal back.
  try {
    return play(options, out, err);
  } catch (const std::exception& e) {
    err << "\nirvplay: " << host::escaped_text(e.what()) << "\n";
    return host::kHostFailureStatus;
  }
}

}  // namespace irvplay
