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
#include "platform/machine.h"
#include "player/player_state.h"

namespace irvplay {

inline constexpr int kRefused = 1;  // the module could not be played

// One row as play reached it, at_ns after the first tick.
struct RowEvent {
  int64_t at_ns;
  uint16_t order, pattern, row;
  int pass = 1;  // the song's pass (--loop), from 1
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
  // The same from an order other than --start's: starts the song and plays it
  // silently up to the first row of that order (the last order for one beyond the
  // song, with a note when `asked`).
  int start_at(int order, std::ostream* trace, bool keep_rows, bool asked = false);
  // The same from a time in the song (from its first tick): played silently up to
  // there. When the song ends before, it stops there (stopped() is true).
  int start_at_time(int64_t song_ns, std::ostream* trace, bool keep_rows);
  // Moves virtual time on by step_ns. False once the song has stopped.
  bool advance(int64_t step_ns);
  // Ends the music (the timer back to normal).
  void finish();

  bool started() const { return started_; }
  bool stopped() const { return stopped_; }
  pc::time_ns first_tick_ns() const { return first_tick_ns_; }
  // Sound is wanted from here: the first tick, or the row a start order reached.
  pc::time_ns sound_from_ns() const { return sound_from_ns_; }
  // Still replaying silently towards the order or time asked for.
  bool seeking() const { return seek_.has_value(); }
  // Sound is wanted up to here: now, or the stop time once stopped.
  pc::time_ns sound_until_ns() const;
  // The rows reached since the last call.
  std::vector<RowEvent> take_rows();
  // Entries in the order table.
  int order_count() const;
  // The cells of a pattern as the loader stored them (64 rows of four), or null for a
  // pattern the module does not have.
  const player::PatternCell* pattern_cells(int pattern) const;
  // The module's file name, without its folder.
  std::string name() const { return path_.filename().string(); }

 private:
  class PaddedCopy;
  // Where a silent replay ends: at an order's first row, or at a time in the song.
  struct Seek {
    std::optional<int> order;
    int64_t song_ns = 0;
  };
  // The player as it stood before a tick of the first pass, to play on from there.
  struct Snapshot {
    int64_t song_ns;  // the tick's time from the first tick
    player::PlaybackSnapshot playback;
    size_t rows_before;  // the first pass's rows played before it
    bool order_start;    // the tick begins an order
    uint16_t order;      // the order the tick's row lies in
  };
  static void on_row_tick(bool order_started);
  static void on_timer();
  void before_interrupt();
  void on_row(bool order_started);
  // Takes the row into those played (false when it was played before), and into the
  // first pass's rows.
  bool note_row();
  int64_t song_ns(pc::time_ns now) const { return now - first_tick_ns_; }
  // The snapshot to play on from towards the seek, or null to play from the start.
  const Snapshot* snapshot_for(const Seek& seek) const;
  void stop_at(pc::time_ns at_ns);
  // Resets the machine and starts the music; 0 or the exit status.
  int begin(std::ostream* trace, bool keep_rows);
  // Plays silently up to the seek's end; 0 or the exit status.
  int replay_to(const Seek& seek);
  void end_seek(pc::time_ns now);
  // The wavetable card's output taken or not (its frames cost time to make).
  static void set_heard(bool heard);
  void trace_row(const RowEvent& row);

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
  std::optional<Seek> seek_;          // playing silently up to here
  std::optional<RowEvent> seek_row_;  // the last row the silent replay reached
  int passes_ = 1;                    // the song's passes begun (--loop)
  pc::time_ns pass_from_ns_ = 0;      // the present pass began here
  bool stopped_ = false;
  pc::time_ns stop_ns_ = 0;
  // Order, row, and each channel's pattern-loop count and start: what decides the rows
  // that follow.
  using RowState = std::array<uint16_t, 10>;
  static RowState row_state();
  std::set<RowState> rows_played_;
  std::vector<RowEvent> rows_;
  // Snapshots of the first pass (software mixing only), at every order's start and
  // every few seconds between, in the song's order; and the rows of the first pass,
  // in the order they played.
  std::vector<Snapshot> snapshots_;
  std::vector<RowState> first_pass_rows_;
  bool first_pass_done_ = false;         // every row of the first pass is in first_pass_rows_
  int64_t first_pass_until_ns_ = -1;     // the song time of the last of them
  std::optional<Snapshot> before_tick_;  // taken at the present interrupt
  const Snapshot* restore_ = nullptr;    // put back at the next interrupt
};

// The time from the first tick to the song's end, from its first order whatever
// --start says, by playing it silently on the machine (which is left as Song::start left it,
// stopped). Empty when the song does not end within max_ns or a stop signal came; the status is
// non-zero when the module cannot be played.
struct Measured {
  int status = 0;
  std::optional<int64_t> length_ns;
};
Measured measure_length(Song& song, int64_t max_ns);

}  // namespace irvplay
