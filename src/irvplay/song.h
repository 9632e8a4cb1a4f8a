// A module playing on the virtual PC: the machine set up with the chosen device, the
// module loaded and the music started; virtual time then moves on in steps until the
// song has come round (or the time limit is reached). The WAV render and the speakers
// both drive it. One Song plays at a time (the player calls back into it).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "irvplay/module_check.h"
#include "irvplay/options.h"
#include "platform/audio_out.h"

namespace irvplay {

inline constexpr int kRefused = 1;  // the module could not be played

// One row as play reached it, at_ns after the first tick.
struct RowEvent {
  int64_t at_ns;
  uint16_t order, pattern, row;
};

class Song {
 public:
  // Checks the file; a module cut short in its sample data is padded here, once, with
  // a note on err.
  Song(const Options& options, std::ostream& err);
  ~Song();
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  // Resets the machine, loads the module and starts the music. 0 when it plays, else
  // the exit status, with the reason written to err. Rows go to trace (when not null)
  // as `SECONDS row ORDER PATTERN ROW`; keep_rows keeps them for take_rows().
  int start(std::ostream* trace, bool keep_rows);
  // The same from an order other than --start: starts the song and plays it silently
  // up to the first row of that order.
  int start_at(int order, std::ostream* trace, bool keep_rows);
  // Moves virtual time on by step_ns. False once the song has stopped.
  bool advance(int64_t step_ns);
  // Ends the music (the timer back to normal).
  void finish();

  bool started() const { return started_; }
  bool stopped() const { return stopped_; }
  pc::time_ns first_tick_ns() const { return first_tick_ns_; }
  // Sound is wanted from here: the first tick, or the row a start order reached.
  pc::time_ns sound_from_ns() const { return sound_from_ns_; }
  // Still replaying silently towards the order --start asked for.
  bool seeking() const { return seek_order_.has_value(); }
  // Sound is wanted up to here: now, or the stop time once stopped.
  pc::time_ns sound_until_ns() const;
  // The rows reached since the last call.
  std::vector<RowEvent> take_rows();
  // Entries in the order table.
  int order_count() const;
  // The module's file name, without its folder.
  std::string name() const { return path_.filename().string(); }

 private:
  class PaddedCopy;
  static void on_row_tick(bool order_started);
  void on_row();
  void stop_at(pc::time_ns at_ns);

  Options options_;
  std::filesystem::path path_;
  std::ostream& err_;
  ModuleCheck check_;
  std::string problem_;  // why the file cannot play, found before loading
  std::unique_ptr<PaddedCopy> copy_;

  std::ostream* trace_ = nullptr;
  bool keep_rows_ = false;
  std::optional<int64_t> limit_ns_;
  bool started_ = false;
  pc::time_ns first_tick_ns_ = 0;
  pc::time_ns sound_from_ns_ = 0;
  std::optional<int> seek_order_;  // playing silently up to this order
  int passes_ = 1;                 // the song's passes begun (--loop)
  pc::time_ns pass_from_ns_ = 0;   // the present pass began here
  bool stopped_ = false;
  pc::time_ns stop_ns_ = 0;
  // Order, row, and each channel's pattern-loop count and start: what decides the rows
  // that follow.
  using RowState = std::array<uint16_t, 10>;
  static RowState row_state();
  std::set<RowState> rows_played_;
  std::vector<RowEvent> rows_;
};

// The time from the first tick to the song's end, by playing it silently on the
// machine (which is left as Song::start left it, stopped). Empty when the song does
// not end within max_ns or a stop signal came; the status is non-zero when the module
// cannot be played.
struct Measured {
  int status = 0;
  std::optional<int64_t> length_ns;
};
Measured measure_length(Song& song, int64_t max_ns);

}  // namespace irvplay
