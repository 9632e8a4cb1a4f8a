#include "host/irvplay_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/irvplay_capture.h"
#include "host/irvplay_options.h"
#include "host/usage_error.h"
#include "platform/pc.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "sound/device_control.h"
#include "sound/sound_state.h"

namespace irvplay {

namespace {

constexpr int64_t kStep_ns = 10'000'000;
// A song that never comes back to an order it played (endless pattern loops) stops here.
constexpr int64_t kLongestRender_ns = 3600LL * 1'000'000'000;

// What the row hook shares with the render loop.
struct Session {
  std::ostream* out = nullptr;
  bool traceRows = false;
  std::optional<int64_t> limit_ns;
  bool started = false;
  pc::time_ns firstTick_ns = 0;
  bool stopped = false;
  pc::time_ns stop_ns = 0;
  std::array<uint64_t, 256> rowsPlayed{};  // bit r of entry o: row r of order o was played
};
Session session;

void Stop(pc::time_ns at_ns) {
  session.stopped = true;
  session.stop_ns = at_ns;
}

void OnRowTick(bool orderStarted) {
  const pc::time_ns now = pc::now_ns();
  if (!session.started) {
    session.started = true;
    session.firstTick_ns = now;
  }
  if (session.stopped) return;
  if (session.limit_ns && now - session.firstTick_ns >= *session.limit_ns) {
    Stop(session.firstTick_ns + *session.limit_ns);
    return;
  }
  // The song has come round when play enters an order at a row it already played
  // there (after the last order, or through a jump); a loop inside a pattern has not.
  uint64_t& played = session.rowsPlayed[player::SongPosition & 0xFF];
  const uint64_t row = uint64_t{1} << (player::SongRow & 63);
  if (orderStarted && (played & row) != 0 && !session.limit_ns) {
    Stop(now);
    return;
  }
  played |= row;
  if (session.traceRows) {
    char line[96];
    std::snprintf(line, sizeof line, "%.6f row %u %u %u\n",
                  static_cast<double>(now - session.firstTick_ns) / 1e9, player::SongPosition,
                  player::SongPattern, player::SongRow);
    *session.out << line;
  }
}

// Why the loader may have refused the file, from its own bytes.
std::string RefusalReason(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 1084> head{};
  in.read(head.data(), head.size());
  const std::string signature(head.data() + 1080, 4);
  if (signature == "6CHN" || signature == "8CHN" || signature == "FLT8") {
    return "not a four-channel module (" + signature + ")";
  }
  const bool has31 = signature == "M.K." || signature == "FLT4";
  if (head[has31 ? 950 : 470] == 0) return "the song has no orders";
  return "the module does not fit in the 560 KB of memory";
}

// Old module files often lack the end of their last samples. When only sample data is
// missing, the module plays from a copy padded with silence in a temporary folder.
class PaddedCopy {
 public:
  PaddedCopy(const std::filesystem::path& file, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint64_t needed = ModuleBytes(bytes);
    if (needed <= bytes.size()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "irvplay_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const uint64_t missing = needed - bytes.size();
    bytes.resize(needed, 0);
    std::ofstream out(folder_ / file.filename(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    err << "irvplay: " << file.string() << " lacks " << missing
        << " bytes of sample data; they play as silence\n";
  }
  ~PaddedCopy() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  PaddedCopy(const PaddedCopy&) = delete;
  PaddedCopy& operator=(const PaddedCopy&) = delete;
  // The folder holding the copy, or empty when the file is whole.
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // The size the module's headers promise, or 0 when more than sample data is missing
  // (or the file is too short to say).
  static uint64_t ModuleBytes(const std::vector<char>& b) {
    if (b.size() < 1084) return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    const std::string signature(b.data() + 1080, 4);
    const int samples = (signature == "M.K." || signature == "FLT4") ? 31 : 15;
    const size_t orders = 20 + 30 * samples + 2;
    uint8_t maxPattern = 0;
    for (size_t i = 0; i < 128; ++i) maxPattern = std::max(maxPattern, byte(orders + i));
    const uint64_t patternsEnd =
        orders + 128 + (samples == 31 ? 4 : 0) + (maxPattern + 1) * 1024ULL;
    if (b.size() < patternsEnd) return 0;
    uint64_t data = 0;
    for (int i = 0; i < samples; ++i) {
      const size_t h = 20 + 30 * static_cast<size_t>(i);
      data += ((byte(h + 22) << 8) | byte(h + 23)) * 2ULL;
    }
    return patternsEnd + data;
  }
  std::filesystem::path folder_;
};

pc::MachineConfig MachineFor(const Options& options, const std::filesystem::path& file,
                             const PaddedCopy& copy) {
  pc::MachineConfig config;
  const std::filesystem::path folder = copy.folder().empty() ? file.parent_path() : copy.folder();
  config.data_dir = folder.empty() ? "." : folder.string();
  config.sb_port.reset();
  config.dac_port.reset();
  if (options.device == Device::kSoundBlaster) {
    config.sb_port = options.device_port();
  } else {
    config.dac_port = options.device_port();
  }
  return config;
}

int Play(const Options& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path file(options.file);
  const std::string name = file.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    err << "irvplay: " << options.file << ": no such file\n";
    return kRefused;
  }

  const PaddedCopy copy(file, err);
  pc::machine().reset(MachineFor(options, file, copy));
  player::reset();
  sound::reset();
  session = Session{};
  session.out = &out;
  session.traceRows = options.trace_rows;
  if (options.seconds) session.limit_ns = static_cast<int64_t>(*options.seconds * 1e9);

  const bool sb = options.device == Device::kSoundBlaster;
  if (!sound::OpenDevice(sb ? sound::kDeviceSoundBlaster : sound::kDeviceDac,
                         options.device_port())) {
    err << "irvplay: no Sound Blaster answers at port " << std::hex << options.device_port()
        << "\n";
    return kRefused;
  }
  try {
    if (!player::LoadModule(name)) {
      err << "irvplay: " << options.file << ": " << RefusalReason(file) << "\n";
      return kRefused;
    }
  } catch (const pc::ProgramEnd& end) {
    err << "irvplay: " << options.file << ": the file is cut short (run-time error " << end.code
        << ")\n";
    return kRefused;
  }

  player::state.rowTickHook = &OnRowTick;
  if (!sound::StartMusic(options.rate_hz)) {
    err << "irvplay: the Sound Blaster plays at most 44000 Hz\n";
    return host::kUsageExitStatus;
  }

  pc::AudioSource* source = pc::audio_sources().at(0);
  std::optional<LevelSampler> sampler;
  std::vector<uint8_t> samples;
  while (true) {
    pc::charge_ns(kStep_ns);
    const pc::time_ns now = pc::now_ns();
    if (session.started && !session.stopped) {
      if (session.limit_ns && now - session.firstTick_ns >= *session.limit_ns) {
        Stop(session.firstTick_ns + *session.limit_ns);
      } else if (now - session.firstTick_ns >= kLongestRender_ns) {
        err << "irvplay: stopped after an hour without the song coming round\n";
        Stop(now);
      }
    }
    if (session.started) {
      if (!sampler)
        sampler.emplace(session.firstTick_ns, TimerDivisor(options.rate_hz), source->level);
      sampler->take(*source, session.stopped ? session.stop_ns : now, samples);
    }
    if (session.stopped) break;
  }
  player::state.rowTickHook = nullptr;
  sound::StopMusic();

  if (!WriteWav8(options.wav_path, RealRate_hz(options.rate_hz), samples)) {
    err << "irvplay: cannot write " << options.wav_path << "\n";
    return host::kHostFailureStatus;
  }
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const host::UsageError& e) {
    err << "irvplay: " << e.what() << "\n";
    return host::kUsageExitStatus;
  }
  if (options.help) {
    out << UsageText();
    return 0;
  }
  if (options.wav_path.empty()) {
    err << "irvplay: playing to the speakers needs the window host, which is not here yet; "
           "use --wav OUT\n";
    return host::kUsageExitStatus;
  }
  return Play(options, out, err);
}

}  // namespace irvplay
