// Setting up a song on the virtual PC: reading and checking the module, loading it, and
// moving virtual time on until the song comes round.
#include "irvplay/song.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/capture/temp_folder.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "irvplay/module_check.h"
#include "irvplay/progress.h"
#include "platform/heap.h"
#include "platform/pc.h"
#include "player/mod_header.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "sound/device_control.h"
#include "sound/gus_driver.h"
#include "sound/sound_state.h"

namespace irvplay {

namespace {

// A song that does not come round (a pass longer than this, or one that never ends)
// stops after this long without --seconds.
constexpr int64_t kLongestPlay_ns = 3600 * pc::kNsPerSecond;
constexpr int64_t kMeasureStep_ns = 10'000'000;
constexpr int64_t kSeekStep_ns = 1'000'000;
// Between two orders' starts a snapshot is taken at the first row after this long, so
// that a seek by time replays little.
constexpr int64_t kSnapshotEvery_ns = 2'000'000'000;
constexpr uint8_t kTimerVector = 8;

Song* g_playing = nullptr;
pc::InterruptHandler g_sound_handler = nullptr;  // the sound output's, behind Song's

std::string kilobytes(uint64_t bytes) {
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

// Why the loader refused a module whose first look passed.
std::string refusal_reason(const std::filesystem::path& path, uint16_t player_kind) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, player::kModHeadBytes> head{};
  in.read(head.data(), head.size());
  const player::ModHeader header(head);
  if (header.song_length().value_or(0) == 0) return "the song has no orders";
  const uint64_t heap_bytes = uint64_t{pc::machine().config().heap_kb} * 1024;
  const uint64_t pattern_bytes =
      (header.max_pattern().value_or(0) + uint64_t{1}) * player::kPatternBytes;
  const uint64_t sample_bytes = header.sample_bytes().value_or(0);
  const bool card_holds_samples = sound::kGusSilentBytes + sample_bytes <= sound::kGusDramBytes;
  const bool heap_holds_card_path =
      pattern_bytes + pc::heap_block_bytes(sound::kGusTransferBytes) <= heap_bytes;
  if (player_kind == sound::kDeviceUltraSound) {
    if (!card_holds_samples) {
      return "its samples need " + std::to_string(sample_bytes) + " bytes, more than the " +
             std::string(pc::kGusDevice.title) + "'s " +
             std::to_string(sound::kGusDramBytes - sound::kGusSilentBytes) +
             " bytes of sample memory";
    }
    return "its patterns and the card's transfer buffer need more than the " +
           kilobytes(heap_bytes) + " heap";
  }
  // The software mixer keeps every sample in the heap beside the patterns, each block
  // as the heap hands it out.
  uint64_t needed = pattern_bytes;
  for (int i = 0; i < header.sample_count(); ++i) {
    const auto kept = std::min(header.sample(i)->length, player::kMaxSampleBytes);
    if (kept != 0) needed += pc::heap_block_bytes(kept);
  }
  std::string reason = "its patterns and samples need " + kilobytes(needed) +
                       ", more than the software mixer's " + kilobytes(heap_bytes) + " heap";
  if (card_holds_samples && heap_holds_card_path) {
    reason += " (--device gus plays it from the card's memory)";
  }
  return reason;
}

// A tag the player does not know, on a file the loader could not take for the
// 15-sample layout.
std::string unknown_tag_reason(const std::string& tag) {
  const auto& tags = player::kModThirtyOneSampleTags;
  std::string known;
  for (size_t i = 0; i < std::size(tags); ++i) {
    if (i > 0) known += i + 1 == std::size(tags) ? " and " : ", ";
    known += host::quoted_text(tags[i]);
  }
  return "unknown tag " + host::quoted_text(tag) +
         ": not a four-channel MOD this player knows (it plays " + known +
         " modules, and 15-sample modules without a tag)";
}

// The file's bytes, but never more than a module can hold and one byte: a longer file
// lacks nothing, and is not read whole. They come a block at a time, so that a small
// file costs only its own size.
std::vector<char> read_all(const std::filesystem::path& path) {
  constexpr size_t kBlockBytes = size_t{64} << 10;
  constexpr size_t kWanted = player::kModLargestFileBytes + 1;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes;
  while (in && bytes.size() < kWanted) {
    const size_t used = bytes.size();
    bytes.resize(std::min(used + kBlockBytes, kWanted));
    in.read(bytes.data() + used, static_cast<std::streamsize>(bytes.size() - used));
    bytes.resize(used + static_cast<size_t>(in.gcount()));
  }
  return bytes;
}

}  // namespace

// Old module files often lack the end of their last samples. When only sample data is
// missing, the module plays from a copy padded with silence in a temporary folder.
class Song::PaddedCopy {
 public:
  // `why` says what failed when a copy is needed and cannot be made.
  PaddedCopy(const std::filesystem::path& file, std::vector<char> bytes, uint64_t needed,
             std::ostream& err, std::string& why) {
    // The virtual PC's files take plain DOS-like names: a module whose name has a
    // backslash or a colon plays from a copy under a name it takes.
    const bool plain_name = file.filename().string().find_first_of("\\:") == std::string::npos;
    if (needed <= bytes.size() && plain_name) return;
    const uint64_t missing = needed > bytes.size() ? needed - bytes.size() : 0;
    const std::string what = missing > 0
                                 ? "its copy padded with the " + std::to_string(missing) +
                                       " bytes of sample data it lacks cannot be made"
                                 : "its copy under a name the virtual PC takes cannot be made";
    std::string folder_why;
    folder_ = host::TempFolder::make("irvplay", folder_why);
    if (!folder_) {
      why = what + ": " + folder_why;
      return;
    }
    name_ = plain_name ? file.filename().string() : "module.mod";
    bytes.resize(std::max<uint64_t>(needed, bytes.size()), 0);
    std::ofstream out(folder_->file(name_), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      why = what + ": cannot write it in " + host::quoted_text(folder_->path().string()) +
            " (a full disk?)";
      return;
    }
    if (missing > 0) {
      err << "irvplay: " << host::quoted_text(file.string()) << " lacks " << missing
          << " bytes of sample data; they play as silence\n";
    }
  }
  PaddedCopy(const PaddedCopy&) = delete;
  PaddedCopy& operator=(const PaddedCopy&) = delete;
  // The folder holding the copy, or empty when the file plays as it is.
  std::filesystem::path folder() const {
    return folder_ ? folder_->path() : std::filesystem::path();
  }
  // The copy's name in that folder.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<host::TempFolder> folder_;
  std::string name_;
};

Song::Song(const Options& options, std::ostream& err)
    : options_(options), path_(options.file), err_(err) {
  std::error_code ec;
  if (std::filesystem::is_directory(path_, ec)) {
    problem_ = "is a folder";
  } else if (!std::filesystem::exists(path_, ec)) {
    problem_ = "no such file";
  } else {
    std::vector<char> bytes = read_all(path_);
    check_ = check_module(bytes);
    switch (check_.kind) {
      case FileKind::kEmpty:
        problem_ = "empty file";
        break;
      case FileKind::kNotModule:
        problem_ =
            check_.unknown_tag.empty() ? "not a MOD file" : unknown_tag_reason(check_.unknown_tag);
        break;
      case FileKind::kNoOrders:
        problem_ = check_.unknown_tag.empty() ? "the song has no orders"
                                              : unknown_tag_reason(check_.unknown_tag);
        break;
      case FileKind::kMoreChannels:
        problem_ = "not a four-channel module (" + check_.signature + ")";
        break;
      case FileKind::kModule: {
        std::string why;
        copy_ =
            std::make_unique<PaddedCopy>(path_, std::move(bytes), check_.promised_bytes, err, why);
        if (!why.empty()) {
          problem_ = why;
          copy_.reset();
        }
        break;
      }
    }
  }
}

Song::~Song() {
  finish();
}

int Song::start(std::ostream* trace, bool keep_rows) {
  if (!options_.seek_ns) return start_at(options_.start_order, trace, keep_rows, true);
  if (const int status = start_at_time(*options_.seek_ns, trace, keep_rows); status != 0) {
    return status;
  }
  if (!stopped_) return 0;
  const int last = std::max(order_count() - 1, 0);
  err_ << "irvplay: " << host::quoted_text(options_.file) << ": the song ends before "
       << format_clock(*options_.seek_ns) << "; it begins at its last order, " << last << "\n";
  return start_at(last, trace, keep_rows);
}

int Song::start_at(int order, std::ostream* trace, bool keep_rows, bool asked) {
  if (const int status = begin(trace, keep_rows); status != 0) return status;
  if (order >= player::state.SongLength) {
    const int last = std::max(player::state.SongLength - 1, 0);
    if (asked) {
      err_ << "irvplay: " << host::quoted_text(options_.file) << ": the song has "
           << int{player::state.SongLength}
           << (player::state.SongLength == 1 ? " order" : " orders") << "; it begins at its last, "
           << last << "\n";
    }
    order = last;
  }
  if (order == 0) return 0;
  const Seek seek{.order = order};
  restore_ = snapshot_for(seek);
  const int status = replay_to(seek);
  if (status == 0 && stopped_) {
    finish();
    err_ << "irvplay: " << host::quoted_text(options_.file) << ": the song never plays order "
         << order << "\n";
    return kRefused;
  }
  return status;
}

int Song::start_at_time(int64_t song_ns, std::ostream* trace, bool keep_rows) {
  if (const int status = begin(trace, keep_rows); status != 0) return status;
  if (song_ns <= 0) return 0;
  const Seek seek{.song_ns = song_ns};
  restore_ = snapshot_for(seek);
  return replay_to(seek);
}

const Song::Snapshot* Song::snapshot_for(const Seek& seek) const {
  if (seek.order) {
    for (const Snapshot& snapshot : snapshots_) {
      if (snapshot.order_start && snapshot.order == *seek.order) return &snapshot;
    }
    // Not reached yet: every order's start before the last snapshot has one, so play
    // goes on from there. Once the whole first pass is known, the song never plays it.
    return first_pass_done_ || snapshots_.empty() ? nullptr : &snapshots_.back();
  }
  const Snapshot* best = nullptr;
  for (const Snapshot& snapshot : snapshots_) {
    if (snapshot.song_ns > seek.song_ns) break;
    best = &snapshot;
  }
  return best;
}

int Song::begin(std::ostream* trace, bool keep_rows) {
  if (!copy_) {
    err_ << "irvplay: " << host::quoted_text(options_.file) << ": " << problem_ << "\n";
    return kRefused;
  }
  finish();
  pc::MachineConfig config;
  // The machine's files follow no link out of its folder: a song named through a link
  // plays from the folder the link leads to.
  std::error_code ec;
  std::filesystem::path source = std::filesystem::canonical(path_, ec);
  if (ec) source = path_;
  if (!copy_->folder().empty()) source = copy_->folder() / copy_->name();
  const std::filesystem::path folder = source.parent_path();
  config.data_dir = folder.empty() ? "." : folder.string();
  // The one card it plays through.
  static_cast<pc::CardPorts&>(config) = pc::CardPorts::none();
  config.*options_.card().setting = options_.device_port();
  pc::machine().reset(config);
  // Only the player and its sound output run here: the demo around them never starts.
  player::ResetPlayer();
  sound::ResetSound();

  trace_ = trace;
  keep_rows_ = keep_rows;
  seek_.reset();
  seek_row_.reset();
  before_tick_.reset();
  restore_ = nullptr;
  sound_from_ns_ = 0;
  pass_from_ns_ = 0;
  passes_ = 1;
  limit_ns_.reset();
  if (options_.seconds) limit_ns_ = static_cast<int64_t>(*options_.seconds * 1e9);
  started_ = false;
  first_tick_ns_ = 0;
  stopped_ = false;
  stop_ns_ = 0;
  rows_played_.clear();
  rows_.clear();

  const auto no_card = [&] {
    err_ << "irvplay: no " << options_.card().title << " answers at port " << std::hex
         << options_.device_port() << std::dec << "\n";
    return kRefused;
  };
  if (!sound::OpenDevice(options_.device->player_kind, options_.device_port())) return no_card();
  try {
    if (!player::LoadModule(source.filename().string())) {
      err_ << "irvplay: " << host::quoted_text(options_.file) << ": "
           << (check_.unknown_tag.empty() ? refusal_reason(path_, options_.device->player_kind)
                                          : unknown_tag_reason(check_.unknown_tag))
           << "\n";
      return kRefused;
    }
  } catch (const pc::ProgramEnd& end) {
    err_ << "irvplay: " << host::quoted_text(options_.file) << ": "
         << (check_.unknown_tag.empty()
                 ? "the file is cut short (run-time error " + std::to_string(end.code) + ")"
                 : unknown_tag_reason(check_.unknown_tag))
         << "\n";
    return kRefused;
  }

  g_playing = this;
  player::state.rowTickHook = &Song::on_row_tick;
  if (!sound::StartMusic(options_.rate_hz)) {
    finish();
    // A DSP that takes no command fails as one that gives no ready byte.
    if (sound::state.dspGaveUp != 0) return no_card();
    err_ << "irvplay: --rate takes 50 to 44000 Hz with the " << options_.card().title << ", not "
         << options_.rate_hz << "\n";
    return host::kUsageExitStatus;
  }
  if (options_.device->player_kind != sound::kDeviceUltraSound) {
    // Ahead of the mixer's interrupt, which runs the ticks: snapshots are taken and
    // put back there. Set directly, as the hardware would not see it: no time passes.
    g_sound_handler = pc::machine().vector(kTimerVector);
    pc::machine().set_vector(kTimerVector, &Song::on_timer);
  }
  return 0;
}

void Song::on_timer() {
  if (g_playing != nullptr) g_playing->before_interrupt();
  g_sound_handler();
}

void Song::before_interrupt() {
  const pc::time_ns now = pc::now_ns();
  if (restore_ != nullptr) {
    // The song goes on from the snapshot as if it had played from its start up to
    // there: the first tick lies that far back.
    const Snapshot& snapshot = *restore_;
    restore_ = nullptr;
    player::RestorePlaybackSnapshot(snapshot.playback);
    started_ = true;
    first_tick_ns_ = now - snapshot.song_ns;
    sound_from_ns_ = now;
    pass_from_ns_ = first_tick_ns_;
    passes_ = 1;
    rows_played_ =
        std::set<RowState>(first_pass_rows_.begin(),
                           first_pass_rows_.begin() + static_cast<ptrdiff_t>(snapshot.rows_before));
  }
  // The mixer runs a tick in this interrupt: the player as it stands is kept, for a
  // snapshot at the row the tick may reach.
  const int64_t at_ns = started_ ? song_ns(now) : 0;
  if (player::state.TickCountdown == 1 && !first_pass_done_ && passes_ == 1 &&
      at_ns > first_pass_until_ns_) {
    before_tick_ =
        Snapshot{at_ns, player::TakePlaybackSnapshot(), first_pass_rows_.size(), false, 0};
  } else {
    before_tick_.reset();
  }
}

bool Song::note_row() {
  const RowState key = row_state();
  if (!first_pass_done_ && passes_ == 1) {
    const int64_t at_ns = song_ns(pc::now_ns());
    if (at_ns > first_pass_until_ns_) {
      first_pass_rows_.push_back(key);
      first_pass_until_ns_ = at_ns;
    }
  }
  return rows_played_.insert(key).second;
}

int Song::replay_to(const Seek& seek) {
  // The song plays silently from its start (or a snapshot) up to there: the player is
  // then in exactly the state that play from the start leaves it in.
  seek_ = seek;
  set_heard(false);
  while (seek_ && !stopped_ && !host::stop_signalled()) {
    int64_t step = kSeekStep_ns;
    if (!seek_->order && started_) {
      const pc::time_ns target = first_tick_ns_ + seek_->song_ns;
      const pc::time_ns now = pc::now_ns();
      if (now >= target) {
        end_seek(now);
        break;
      }
      step = std::min(step, target - now);
    }
    pc::charge_ns(step);
  }
  if (host::stop_signalled()) {
    finish();
    return 128 + host::stop_signal_number();
  }
  return 0;
}

void Song::set_heard(bool heard) {
  if (auto* card = pc::machine().device<pc::GusCard>()) card->set_heard(heard);
}

void Song::end_seek(pc::time_ns now) {
  const bool by_time = !seek_->order;
  seek_.reset();
  set_heard(true);
  sound_from_ns_ = now;
  if (!by_time) {
    pass_from_ns_ = now;
    return;
  }
  // Play goes on inside the row the replay reached: it is the first one reported.
  if (!seek_row_) return;
  if (keep_rows_) rows_.push_back(*seek_row_);
  trace_row(*seek_row_);
}

void Song::finish() {
  if (g_playing != this) return;
  player::state.rowTickHook = nullptr;
  g_playing = nullptr;
  sound::StopMusic();
}

Song::RowState Song::row_state() {
  RowState key{player::SongPosition, player::SongRow};
  for (int ch = 0; ch < player::kChannels; ++ch) {
    const player::ChannelState& c = player::state.Channels[ch];
    // A channel's loop start matters only while its loop runs.
    key[2 + 2 * ch] = static_cast<uint16_t>(c.loopCount);
    key[3 + 2 * ch] = c.loopCount == -1 ? 0 : c.loopRow;
  }
  return key;
}

void Song::on_row_tick(bool order_started) {
  if (g_playing != nullptr) g_playing->on_row(order_started);
}

void Song::stop_at(pc::time_ns at_ns) {
  stopped_ = true;
  stop_ns_ = at_ns;
}

void Song::on_row(bool order_started) {
  const pc::time_ns now = pc::now_ns();
  if (!started_) {
    started_ = true;
    first_tick_ns_ = now;
    sound_from_ns_ = now;
    pass_from_ns_ = now;
  }
  if (stopped_) return;
  if (before_tick_) {
    const bool due = snapshots_.empty() ||
                     before_tick_->song_ns - snapshots_.back().song_ns >= kSnapshotEvery_ns;
    if (order_started || due) {
      before_tick_->order_start = order_started;
      before_tick_->order = player::SongPosition;
      snapshots_.push_back(*before_tick_);
    }
    before_tick_.reset();
  }
  if (seek_ && seek_->order) {
    if (player::SongPosition != *seek_->order) {
      if (!note_row()) {  // never gets there
        first_pass_done_ = true;
        stop_at(now);
      }
      return;
    }
    end_seek(now);
  }
  if (!seek_ && limit_ns_ && now - sound_from_ns_ >= *limit_ns_) {
    stop_at(sound_from_ns_ + *limit_ns_);
    return;
  }
  // The song has come round when play reaches a row it played before in the same
  // order with the same pattern loops running: from there on it would play the same
  // rows again. A pattern loop that goes back to its first row is not an end, as the
  // loop's count differs on every pass.
  const bool new_row = note_row();
  // The first pass is over at its first repeated row, also where --seconds plays on:
  // no more snapshots are needed, and a long play does not pile them up.
  if (!new_row) first_pass_done_ = true;
  if (!new_row && !limit_ns_) {
    if (options_.loops != 0 && passes_ >= options_.loops) {
      stop_at(now);
      return;
    }
    // Once more (--loop): the rows of the next pass are new again.
    ++passes_;
    pass_from_ns_ = now;
    rows_played_.clear();
    rows_played_.insert(row_state());
  }
  const RowEvent row{now - first_tick_ns_, player::SongPosition, player::SongPattern,
                     player::SongRow, passes_};
  if (seek_) {
    seek_row_ = row;  // towards a time: reported once play begins
    return;
  }
  if (keep_rows_) rows_.push_back(row);
  trace_row(row);
}

void Song::trace_row(const RowEvent& row) {
  if (trace_ == nullptr) return;
  char line[96];
  std::snprintf(line, sizeof line, "%.6f row %u %u %u\n", static_cast<double>(row.at_ns) / 1e9,
                row.order, row.pattern, row.row);
  *trace_ << line;
}

bool Song::advance(int64_t step_ns) {
  if (stopped_) return false;
  pc::charge_ns(step_ns);
  const pc::time_ns now = pc::now_ns();
  if (started_ && !stopped_) {
    if (limit_ns_ && now - sound_from_ns_ >= *limit_ns_) {
      stop_at(sound_from_ns_ + *limit_ns_);
    } else if (!limit_ns_ && options_.loops != 0 && now - pass_from_ns_ >= kLongestPlay_ns) {
      // Only without --seconds, which plays as long as it says.
      err_ << "irvplay: the song has not come round in an hour of play; stopped there\n";
      stop_at(now);
    }
  }
  return !stopped_;
}

pc::time_ns Song::sound_until_ns() const {
  return stopped_ ? stop_ns_ : pc::now_ns();
}

std::vector<RowEvent> Song::take_rows() {
  std::vector<RowEvent> rows;
  rows.swap(rows_);
  return rows;
}

int Song::order_count() const {
  return player::state.SongLength;
}

const player::PatternCell* Song::pattern_cells(int pattern) const {
  if (pattern < 0 || pattern >= player::kPatternSlots) return nullptr;
  return player::state.Patterns[pattern];
}

Measured measure_length(Song& song, int64_t max_ns) {
  Measured measured;
  measured.status = song.start_at(0, nullptr, false);
  if (measured.status != 0) return measured;
  while (song.advance(kMeasureStep_ns)) {
    if (host::stop_signalled()) break;
    if (song.started() && pc::now_ns() - song.first_tick_ns() > max_ns) break;
  }
  if (song.stopped()) measured.length_ns = song.sound_until_ns() - song.first_tick_ns();
  song.finish();
  return measured;
}

}  // namespace irvplay
