#include "irvplay/song.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/capture/output_file.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "platform/pc.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "sound/device_control.h"
#include "sound/sound_state.h"

namespace irvplay {

namespace {

// A song that never comes back to an order it played (endless pattern loops) stops here.
constexpr int64_t kLongestPlay_ns = 3600LL * 1'000'000'000;
constexpr int64_t kMeasureStep_ns = 10'000'000;

Song* g_playing = nullptr;

// Why the loader may have refused the file, from its own bytes.
std::string refusal_reason(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 1084> head{};
  in.read(head.data(), head.size());
  const std::string signature(head.data() + 1080, 4);
  if (signature == "6CHN" || signature == "8CHN" || signature == "FLT8") {
    return "not a four-channel module (" + signature + ")";
  }
  const bool has_31_samples = signature == "M.K." || signature == "FLT4";
  if (head[has_31_samples ? 950 : 470] == 0) return "the song has no orders";
  return "the module does not fit in the 560 KB of memory";
}

}  // namespace

// Old module files often lack the end of their last samples. When only sample data is
// missing, the module plays from a copy padded with silence in a temporary folder.
class Song::PaddedCopy {
 public:
  PaddedCopy(const std::filesystem::path& file, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint64_t needed = module_bytes(bytes);
    if (needed <= bytes.size()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "irvplay_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    copy_ = (folder_ / file.filename()).string();
    // A signal that ends the process at once still takes the copy and its folder.
    host::track_temp_file(copy_);
    host::track_temp_file(folder_.string());
    const uint64_t missing = needed - bytes.size();
    bytes.resize(needed, 0);
    std::ofstream out(copy_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    err << "irvplay: " << host::quoted_text(file.string()) << " lacks " << missing
        << " bytes of sample data; they play as silence\n";
  }
  ~PaddedCopy() {
    std::error_code ec;
    if (folder_.empty()) return;
    std::filesystem::remove_all(folder_, ec);
    host::untrack_temp_file(copy_);
    host::untrack_temp_file(folder_.string());
  }
  PaddedCopy(const PaddedCopy&) = delete;
  PaddedCopy& operator=(const PaddedCopy&) = delete;
  // The folder holding the copy, or empty when the file is whole.
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // The size the module's headers promise, or 0 when more than sample data is missing
  // (or the file is too short to say).
  static uint64_t module_bytes(const std::vector<char>& b) {
    if (b.size() < 1084) return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    const std::string signature(b.data() + 1080, 4);
    const int samples = (signature == "M.K." || signature == "FLT4") ? 31 : 15;
    const size_t orders = 20 + 30 * samples + 2;
    uint8_t max_pattern = 0;
    for (size_t i = 0; i < 128; ++i) max_pattern = std::max(max_pattern, byte(orders + i));
    const uint64_t patterns_end =
        orders + 128 + (samples == 31 ? 4 : 0) + (max_pattern + 1) * 1024ULL;
    if (b.size() < patterns_end) return 0;
    uint64_t data = 0;
    for (int i = 0; i < samples; ++i) {
      const size_t h = 20 + 30 * static_cast<size_t>(i);
      data += ((byte(h + 22) << 8) | byte(h + 23)) * 2ULL;
    }
    return patterns_end + data;
  }
  std::filesystem::path folder_;
  std::string copy_;
};

Song::Song(const Options& options, std::ostream& err)
    : options_(options), path_(options.file), err_(err) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path_, ec)) copy_ = std::make_unique<PaddedCopy>(path_, err);
}

Song::~Song() {
  finish();
}

int Song::start(std::ostream* trace, bool keep_rows) {
  if (!copy_) {
    err_ << "irvplay: " << host::quoted_text(options_.file) << ": no such file\n";
    return kRefused;
  }
  finish();
  pc::MachineConfig config;
  const std::filesystem::path folder =
      copy_->folder().empty() ? path_.parent_path() : copy_->folder();
  config.data_dir = folder.empty() ? "." : folder.string();
  config.sb_port.reset();
  config.dac_port.reset();
  const bool sb = options_.device == Device::kSoundBlaster;
  (sb ? config.sb_port : config.dac_port) = options_.device_port();
  pc::machine().reset(config);
  // Only the player and its sound output run here: the demo around them never starts.
  player::ResetPlayer();
  sound::ResetSound();

  trace_ = trace;
  keep_rows_ = keep_rows;
  limit_ns_.reset();
  if (options_.seconds) limit_ns_ = static_cast<int64_t>(*options_.seconds * 1e9);
  started_ = false;
  first_tick_ns_ = 0;
  stopped_ = false;
  stop_ns_ = 0;
  rows_played_.assign(256, 0);
  rows_.clear();

  if (!sound::OpenDevice(sb ? sound::kDeviceSoundBlaster : sound::kDeviceDac,
                         options_.device_port())) {
    err_ << "irvplay: no Sound Blaster answers at port " << std::hex << options_.device_port()
         << std::dec << "\n";
    return kRefused;
  }
  try {
    if (!player::LoadModule(name())) {
      err_ << "irvplay: " << host::quoted_text(options_.file) << ": " << refusal_reason(path_)
           << "\n";
      return kRefused;
    }
  } catch (const pc::ProgramEnd& end) {
    err_ << "irvplay: " << host::quoted_text(options_.file)
         << ": the file is cut short (run-time error " << end.code << ")\n";
    return kRefused;
  }

  g_playing = this;
  player::state.rowTickHook = &Song::on_row_tick;
  if (!sound::StartMusic(options_.rate_hz)) {
    finish();
    err_ << "irvplay: the Sound Blaster plays at most 44000 Hz\n";
    return host::kUsageExitStatus;
  }
  return 0;
}

void Song::finish() {
  if (g_playing != this) return;
  player::state.rowTickHook = nullptr;
  g_playing = nullptr;
  sound::StopMusic();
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
  }
  if (stopped_) return;
  if (limit_ns_ && now - first_tick_ns_ >= *limit_ns_) {
    stop_at(first_tick_ns_ + *limit_ns_);
    return;
  }
  // The song has come round when play enters an order at a row it already played
  // there (after the last order, or through a jump); a loop inside a pattern has not.
  uint64_t& played = rows_played_[player::SongPosition & 0xFF];
  const uint64_t row = uint64_t{1} << (player::SongRow & 63);
  if (order_started && (played & row) != 0 && !limit_ns_) {
    stop_at(now);
    return;
  }
  played |= row;
  const int64_t at_ns = now - first_tick_ns_;
  if (keep_rows_) {
    rows_.push_back({at_ns, player::SongPosition, player::SongPattern, player::SongRow});
  }
  if (trace_ != nullptr) {
    char line[96];
    std::snprintf(line, sizeof line, "%.6f row %u %u %u\n", static_cast<double>(at_ns) / 1e9,
                  player::SongPosition, player::SongPattern, player::SongRow);
    *trace_ << line;
  }
}

bool Song::advance(int64_t step_ns) {
  if (stopped_) return false;
  pc::charge_ns(step_ns);
  const pc::time_ns now = pc::now_ns();
  if (started_ && !stopped_) {
    if (limit_ns_ && now - first_tick_ns_ >= *limit_ns_) {
      stop_at(first_tick_ns_ + *limit_ns_);
    } else if (now - first_tick_ns_ >= kLongestPlay_ns) {
      err_ << "irvplay: stopped after an hour without the song coming round\n";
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

Measured measure_length(Song& song, int64_t max_ns) {
  Measured measured;
  measured.status = song.start(nullptr, false);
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
