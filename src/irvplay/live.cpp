// Playing modules through the speakers one after another: the progress line and the
// song's view, and the keys that pause, change the volume, move between orders or files,
// show the view, and quit.
#include "irvplay/live.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "host/quoted_text.h"
#include "host/speaker_mix.h"
#include "host/speakers/sdl_audio.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "irvplay/level_meter.h"
#include "irvplay/progress.h"
#include "irvplay/song.h"
#include "irvplay/song_view.h"
#include "irvplay/status_screen.h"
#include "irvplay/terminal.h"
#include "sound/sound_state.h"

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
constexpr int64_t kLongestMeasured_ns = 15 * 60 * pc::kNsPerSecond;

enum class End { kSong, kKey, kSignal, kNextFile, kPreviousFile };

// The speakers' gain steps of + and -, in percent.
constexpr int kGainStep_pct = 10;
// The volume stays on the line this long after a change (always when not 100 %).
constexpr std::chrono::seconds kVolumeShown{2};
// How far [ and ] move through the song.
constexpr int64_t kTimeStep_ns = 10'000'000'000;
constexpr int kMostGain_pct = 200;

class LivePlay {
 public:
  LivePlay(const Options& options, Song& song, host::SdlAudio& audio, std::ostream& out,
           std::ostream& err, bool show, std::optional<int64_t> total_ns)
      : options_(options),
        wavetable_(options.device->player_kind == sound::kDeviceUltraSound),
        song_(song),
        audio_(audio),
        out_(out),
        progress_(err, show,
                  Progress{.name = host::escaped_text(song.name()),
                           .order_count = song.order_count(),
                           .total_ns = total_ns,
                           .device = device_summary(options)},
                  options.view) {
    played_from_here();
  }

  End run() {
    bool playing = true;
    while (playing) {
      if (paused_) {
        // Virtual time stands still: the player's state stays as it is.
        if (!look_around(kWait_ms)) return end_;
        continue;
      }
      playing = song_.advance(kStep_ns);
      if (options_.trace_rows) out_.flush();
      send_sound(!playing);
      heard_.add(song_.take_rows());
      if (song_.started()) {
        levels_.add(song_.sound_until_ns() - song_.first_tick_ns(), channel_volumes());
      }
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
  bool view_shown() const { return progress_.view_shown(); }

 private:
  // The sound made since the last step, from the first tick on. The device starts
  // once a queue's worth is there, so it does not begin with a gap.
  void send_sound(bool last) {
    stereo_.clear();
    mix_.drain(song_.sound_until_ns(), stereo_);
    if (!song_.started()) return;
    if (gain_pct_ != 100) {
      for (int16_t& v : stereo_) {
        v = static_cast<int16_t>(std::clamp(v * gain_pct_ / 100, -32768, 32767));
      }
    }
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
    const RowEvent* heard_row = heard_.at(heard_ns);
    const int heard_order = heard_row != nullptr ? heard_row->order : 0;
    const bool volume_shown =
        gain_pct_ != 100 || std::chrono::steady_clock::now() < volume_shown_until_;
    progress_.set_states(
        volume_shown ? std::optional<int>(gain_pct_) : std::nullopt,
        options_.loops == 1
            ? std::string()
            : std::to_string(heard_row != nullptr ? heard_row->pass : 1) + "/" +
                  (options_.loops == 0 ? std::string("inf") : std::to_string(options_.loops)));
    progress_.show(heard_row, heard_ns, view_of(heard_row, heard_ns));
    // Every key counts: moves through the song add up from where the last one went,
    // and the song goes there once for them all.
    int order = heard_order;
    std::optional<int> order_moved;
    int64_t at_ns = heard_ns;
    std::optional<int64_t> time_moved;
    const auto go = [&] {
      const bool went = order_moved  ? go_to_order(*order_moved)
                        : time_moved ? go_to_time(*time_moved)
                                     : true;
      order_moved.reset();
      time_moved.reset();
      const RowEvent* row = heard_.at(song_.sound_from_ns() - song_.first_tick_ns());
      order = row != nullptr ? row->order : order;
      at_ns = song_.sound_from_ns() - song_.first_tick_ns();
      return went;
    };
    for (const Key key : keys_.wait_for_keys(wait_ms)) {
      switch (key) {
        case Key::kQuit:
          end_ = End::kKey;
          return false;
        case Key::kNextFile:
          end_ = End::kNextFile;
          return false;
        case Key::kPreviousFile:
          end_ = End::kPreviousFile;
          return false;
        case Key::kView:
          progress_.toggle_view();
          break;
        case Key::kPause:
          paused_ = !paused_;
          underruns_ = audio_.underruns();  // the queue runs dry while paused
          progress_.set_paused(paused_);
          break;
        case Key::kLouder:
          gain_pct_ = std::min(gain_pct_ + kGainStep_pct, kMostGain_pct);
          volume_shown_until_ = std::chrono::steady_clock::now() + kVolumeShown;
          break;
        case Key::kSofter:
          gain_pct_ = std::max(gain_pct_ - kGainStep_pct, 0);
          volume_shown_until_ = std::chrono::steady_clock::now() + kVolumeShown;
          break;
        case Key::kPreviousOrder:
        case Key::kNextOrder:
          if (time_moved && !go()) {
            end_ = End::kSong;
            return false;
          }
          order = std::clamp(order + (key == Key::kNextOrder ? 1 : -1), 0,
                             std::max(song_.order_count() - 1, 0));
          order_moved = order;
          break;
        case Key::kBack:
        case Key::kForward:
          if (order_moved && !go()) {
            end_ = End::kSong;
            return false;
          }
          at_ns =
              std::max<int64_t>(at_ns + (key == Key::kForward ? kTimeStep_ns : -kTimeStep_ns), 0);
          time_moved = at_ns;
          break;
      }
    }
    if ((order_moved || time_moved) && !go()) {
      // Past the song's end: the song is over.
      end_ = End::kSong;
      return false;
    }
    if (host::stop_signalled()) {
      end_ = End::kSignal;
      return false;
    }
    if (!out_) {
      // Standard output failed (the rows traced): every file ends, as for q, and the
      // program reports it.
      end_ = End::kKey;
      return false;
    }
    return true;
  }

  // What the view shows of the row heard: its pattern's cells as the loader stored
  // them, and the channels' levels at the same moment.
  ViewInput view_of(const RowEvent* heard_row, int64_t heard_ns) {
    ViewInput view;
    if (!progress_.view_shown() || heard_row == nullptr) return view;
    view.cells = song_.pattern_cells(heard_row->pattern);
    view.row = heard_row->row;
    const ChannelVolumes volumes = levels_.at(heard_ns);
    for (int ch = 0; ch < player::kChannels; ++ch) {
      view.levels[ch] = meter_level(volumes[ch], wavetable_);
    }
    return view;
  }

  // Plays on from the first row of `order` (held within the song): the song starts
  // again and plays silently up to there, so every channel and effect is as a play
  // from the start leaves it. False when the song cannot go there.
  bool go_to_order(int order) {
    order = std::clamp(order, 0, std::max(song_.order_count() - 1, 0));
    if (song_.start_at(order, options_.trace_rows ? &out_ : nullptr, true) != 0) return false;
    played_from_here();
    return true;
  }

  // The same from a time in the song; false when the song ends before it.
  bool go_to_time(int64_t at_ns) {
    if (song_.start_at_time(at_ns, options_.trace_rows ? &out_ : nullptr, true) != 0) return false;
    if (song_.stopped()) return false;
    played_from_here();
    return true;
  }

  // The song has just started again (the machine was reset) and played silently up to
  // where it is to be heard: the mix takes the new sources, and what they made while
  // the song played silently is thrown away.
  void played_from_here() {
    mix_ = host::SpeakerMix();
    std::vector<int16_t> skipped;
    mix_.drain(song_.sound_from_ns(), skipped);
    heard_ = HeardRows();
    heard_.add(song_.take_rows());
    levels_ = HeardLevels();
    if (song_.started()) {
      levels_.add(song_.sound_from_ns() - song_.first_tick_ns(), channel_volumes());
    }
    held_.clear();
    progress_.redraw();
  }

  const Options& options_;
  bool wavetable_;  // the card takes the volumes (else the software mixer)
  Song& song_;
  host::SdlAudio& audio_;
  std::ostream& out_;
  StatusScreen progress_;
  KeyboardTerminal keys_;
  host::SpeakerMix mix_;
  HeardRows heard_;
  HeardLevels levels_;
  std::vector<int16_t> stereo_;
  std::vector<int16_t> held_;
  bool started_ = false;
  double target_ms_ = kQueueTarget_ms;
  uint64_t underruns_ = 0;
  int steps_unseen_ = 0;
  bool paused_ = false;
  int gain_pct_ = 100;
  std::chrono::steady_clock::time_point volume_shown_until_{};
  End end_ = End::kSong;
};

struct Played {
  int status = 0;
  End end = End::kSong;
  bool view = false;  // the view shown at the end, for the next file
};

Played play_one(const Options& options, std::ostream& out, std::ostream& err) {
  // With the rows traced to the same terminal the trace is the progress.
  const bool show =
      ::isatty(STDERR_FILENO) != 0 && !(options.trace_rows && ::isatty(STDOUT_FILENO) != 0);
  Song song(options, err);
  std::optional<int64_t> total_ns;
  if (!options.seconds && show) {
    const Measured measured = measure_length(song, kLongestMeasured_ns);
    if (measured.status != 0) return {measured.status};
    total_ns = measured.length_ns;
  }
  if (host::stop_signalled()) return {128 + host::stop_signal_number(), End::kSignal};
  if (const int status = song.start(options.trace_rows ? &out : nullptr, show); status != 0) {
    return {status};
  }
  if (options.seconds) {
    // --seconds of play from where it begins; the clock shows the time in the song.
    const int64_t from_ns = song.started() ? song.sound_from_ns() - song.first_tick_ns() : 0;
    total_ns = from_ns + static_cast<int64_t>(*options.seconds * 1e9);
  }
  host::SdlAudio audio;
  if (const std::string why = audio.open(host::kSpeakerRate_hz); !why.empty()) {
    err << "irvplay: cannot play to the speakers (" << host::escaped_text(why)
        << "); --wav OUT writes the sound to a file\n";
    return {host::kHostFailureStatus, End::kKey};
  }
  LivePlay live(options, song, audio, out, err, show, total_ns);
  const End end = live.run();
  audio.close();  // at once after q or a signal; after the song, the queue is empty
  live.end_progress();
  out.flush();
  if (end == End::kSignal) return {128 + host::stop_signal_number(), end, live.view_shown()};
  return {0, end, live.view_shown()};
}

// The files in turn; n and p move through them, q or Esc ends them all.
int play(const Options& options, std::ostream& out, std::ostream& err) {
  host::install_stop_signals();
  int status = 0;
  size_t index = 0;
  bool view = options.view;  // v carries over to the next file
  while (index < options.files.size()) {
    Options one = options;
    one.file = options.files[index];
    one.view = view;
    const Played played = play_one(one, out, err);
    if (played.status == 0) view = played.view;
    if (played.end == End::kSignal) return played.status;
    if (played.status != 0 && status == 0) status = played.status;
    if (played.end == End::kKey) break;
    if (played.end == End::kPreviousFile) {
      index = index > 0 ? index - 1 : 0;
    } else {
      ++index;
    }
  }
  return status;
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
