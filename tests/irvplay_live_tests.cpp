// The module player on the speakers: the progress line, the stop keys, the song's
// length, and runs of the built executable with SDL's disk and dummy audio drivers,
// on a pseudo-terminal for the progress line and the keys.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "host/capture/level_sampler.h"
#include "host/usage_error.h"
#include "irvplay/options.h"
#include "irvplay/pattern_text.h"
#include "irvplay/progress.h"
#include "irvplay/run.h"
#include "irvplay/song.h"
#include "irvplay/terminal.h"
#include "player/period_table.h"
#include "player_fixture.h"
#include "process_helpers.h"

extern char** environ;

namespace {

using testutil::read_file;
using testutil::shell_quoted;

namespace fs = std::filesystem;
using irvplay::RowEvent;

constexpr int64_t kSecond_ns = 1'000'000'000;

TEST(IrvplayProgress, ClockShowsMinutesAndHours) {
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {
      {0, "0:00"},
      {999'999'999, "0:00"},
      {59 * kSecond_ns + 999'999'999, "0:59"},
      {163'868'546'000, "2:43"},
      {3599 * kSecond_ns, "59:59"},
      {3600 * kSecond_ns, "1:00:00"},
      {(10 * 3600 + 62) * kSecond_ns, "10:01:02"},
      {-5 * kSecond_ns, "0:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ns << " ns");
    EXPECT_EQ(irvplay::format_clock(c.ns), c.text) << c.ns;
  }
}

TEST(IrvplayProgress, LineFitsTheTerminal) {
  irvplay::Progress song{.name = "irvsong.mod",
                         .order = 3,
                         .order_count = 22,
                         .pattern = 5,
                         .row = 7,
                         .elapsed_ns = 42 * kSecond_ns,
                         .total_ns = 165 * kSecond_ns};
  irvplay::Progress unknown_total = song;
  unknown_total.total_ns.reset();
  unknown_total.order_count = 128;
  unknown_total.pattern = 100;
  irvplay::Progress long_name = song;
  long_name.name = "a very long module name.mod";
  irvplay::Progress wide_name = song;
  wide_name.name = "\xc3\xa9t\xc3\xa9 \xc3\xa0 Paris.mod";  // 15 characters, 18 bytes
  irvplay::Progress paused = song;
  paused.paused = true;
  irvplay::Progress states = song;
  states.device = "sb 15 kHz";
  states.volume_pct = 120;
  states.pass = "2/3";
  irvplay::Progress looping = states;
  looping.volume_pct.reset();
  looping.pass = "3/inf";
  const struct {
    const irvplay::Progress& progress;
    size_t columns;
    std::string line;
  } cases[] = {
      {song, 0, "0:42 / 2:45  order  3/22  pattern  5  row  7  irvsong.mod"},
      {song, 57, "0:42 / 2:45  order  3/22  pattern  5  row  7  irvsong.mod"},
      {song, 56, "0:42 / 2:45  order  3/22  pattern  5  row  7  irvsong..."},
      {unknown_total, 79, "0:42  order   3/128  pattern 100  row  7  irvsong.mod"},
      {long_name, 60, "0:42 / 2:45  order  3/22  pattern  5  row  7  a very long..."},
      {long_name, 53, "0:42 / 2:45  order  3/22  pattern  5  row  7  a ve..."},
      // Narrower: the numbers alone, then with short labels, cut at the edge last.
      {long_name, 52, "0:42 / 2:45  order  3/22  pattern  5  row  7"},
      {long_name, 44, "0:42 / 2:45  order  3/22  pattern  5  row  7"},
      {long_name, 43, "0:42 / 2:45  ord  3/22  pat  5  row  7"},
      {long_name, 39, "0:42 / 2:45  ord  3/22  pat  5  row  7"},
      {long_name, 20, "0:42 / 2:45  ord  3/"},
      {paused, 0, "0:42 / 2:45  order  3/22  pattern  5  row  7  paused  irvsong.mod"},
      {paused, 39, "0:42 paused  ord  3/22  pat  5  row  7"},
      // The volume, the pass and the device: the device goes first, the states take
      // the total's place.
      {states, 0,
       "0:42 / 2:45  order  3/22  pattern  5  row  7  vol 120%  pass 2/3  irvsong.mod  sb 15 kHz"},
      {states, 79, "0:42 / 2:45  order  3/22  pattern  5  row  7  vol 120%  pass 2/3  irvsong.mod"},
      {states, 39, "0:42 vol 120%  ord  3/22  row  7"},
      {looping, 80,
       "0:42 / 2:45  order  3/22  pattern  5  row  7  pass 3/inf  irvsong.mod  sb 15 kHz"},
      {looping, 79, "0:42 / 2:45  order  3/22  pattern  5  row  7  pass 3/inf  irvsong.mod"},
      {looping, 39, "0:42 pass 3/inf  ord  3/22  row  7"},
      {wide_name, 62,
       "0:42 / 2:45  order  3/22  pattern  5  row  7  \xc3\xa9t\xc3\xa9 \xc3\xa0 Paris.mod"},
      {wide_name, 56,
       "0:42 / 2:45  order  3/22  pattern  5  row  7  \xc3\xa9t\xc3\xa9 \xc3\xa0 P..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns");
    EXPECT_EQ(irvplay::progress_line(c.progress, c.columns), c.line) << c.columns;
  }
}

TEST(IrvplayProgress, RowsAreShownWhenTheyAreHeard) {
  irvplay::HeardRows heard;
  EXPECT_EQ(heard.at(0), nullptr);
  heard.add({{0, 0, 0, 0}, {100, 0, 0, 1}, {200, 1, 4, 0}});
  heard.add({{300, 1, 4, 1}});
  const struct {
    int64_t heard_ns;
    int row;  // -1: none yet
    int order;
  } steps[] = {{-50, -1, 0}, {0, 0, 0},   {99, 0, 0},  {150, 1, 0},
               {150, 1, 0},  {250, 0, 1}, {120, 0, 1}, {5000, 1, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "heard at " << s.heard_ns << " ns");
    const RowEvent* row = heard.at(s.heard_ns);
    if (s.row < 0) {
      EXPECT_EQ(row, nullptr) << s.heard_ns;
      continue;
    }
    ASSERT_NE(row, nullptr) << s.heard_ns;
    EXPECT_EQ(row->row, s.row) << s.heard_ns;
    EXPECT_EQ(row->order, s.order) << s.heard_ns;
  }
}

TEST(IrvplayKeys, QAndALoneEscStopButKeySequencesDoNot) {
  const struct {
    std::string typed;
    bool stops;
  } cases[] = {
      {"q", true},          {"Q", true},          {"xyzq", true},      {"\x1b", true},
      {"\x1b\x1b", true},   {"a\x1b", true},      {"\x1b[A", false},   {"\x1bOP", false},
      {"\x1b[1;5C", false}, {"\x1b[A\x1b", true}, {"\x1b[Aq", false},  {"", false},
      {" \n\r", false},     {"\x1b[15~q", false}, {"\x1b[Bxq", false}, {"p", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(irvplay::asks_to_stop(c.typed), c.stops) << testing::PrintToString(c.typed);
  }
}

TEST(IrvplayKeys, PlayingKeys) {
  using irvplay::Key;
  const struct {
    std::string typed;
    std::vector<Key> keys;
  } cases[] = {
      {" ", {Key::kPause}},
      {"\x1b[D\x1b[C", {Key::kPreviousOrder, Key::kNextOrder}},
      {"\x1bOC", {Key::kNextOrder}},
      {"np", {Key::kNextFile, Key::kPreviousFile}},
      {"+=-", {Key::kLouder, Key::kLouder, Key::kSofter}},
      {"[]]", {Key::kBack, Key::kForward, Key::kForward}},
      {"vV", {Key::kView, Key::kView}},
      {"\x1b[A\x1b[1;5C", {}},  // Up and Ctrl+Right do nothing
      {"\x1b", {Key::kQuit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(irvplay::keys_in(c.typed), c.keys) << testing::PrintToString(c.typed);
  }
}

// ---- the song's length, measured by playing it silently ----

constexpr double kTimerPeriod_s = 79 / 1193182.0;  // 15104 Hz, for 15000

class IrvplayLengthTest : public PlayerTest {};

TEST_F(IrvplayLengthTest, MeasuredFromTheFirstTickToTheRepeat) {
  modtest::ModuleBuilder speed3 = modtest::ConstantSong(1);
  speed3.SetCell(0, 0, 1, {0, 0, 0xF, 3});
  modtest::ModuleBuilder looping = modtest::ConstantSong(1);
  looping.SetCell(0, 63, 1, {0, 0, 0xB, 0});  // back to order 0 at row 0: the song's end
  const modtest::ModuleBuilder plain = modtest::ConstantSong(1);
  const modtest::ModuleBuilder two = modtest::ConstantSong(2);
  const struct {
    const char* name;
    const modtest::ModuleBuilder& module;
    double max_s;
    double length_s;  // 0: longer than max_s
  } cases[] = {
      {"plain.mod", plain, 60, 64 * 6 * 300 * kTimerPeriod_s},
      {"speed3.mod", speed3, 60, 64 * 3 * 300 * kTimerPeriod_s},
      {"loop.mod", looping, 60, 64 * 6 * 300 * kTimerPeriod_s},
      {"two.mod", two, 60, 2 * 64 * 6 * 300 * kTimerPeriod_s},
      {"two_short.mod", two, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modtest::WriteFile(c.name, c.module.Bytes());
    irvplay::Options options;
    options.file = (modtest::TempFolder() / c.name).string();
    std::ostringstream err;
    irvplay::Song song(options, err);
    const irvplay::Measured measured =
        irvplay::measure_length(song, static_cast<int64_t>(c.max_s * 1e9));
    ASSERT_EQ(measured.status, 0) << c.name << err.str();
    if (c.length_s == 0) {
      EXPECT_FALSE(measured.length_ns) << c.name;
      continue;
    }
    ASSERT_TRUE(measured.length_ns) << c.name;
    EXPECT_NEAR(static_cast<double>(*measured.length_ns) / 1e9, c.length_s, 1e-6) << c.name;
  }
}

TEST_F(IrvplayLengthTest, ARefusedModuleSaysWhy) {
  modtest::WriteFile("eight.mod", modtest::ModuleBuilder("8CHN").Bytes());
  irvplay::Options options;
  options.file = (modtest::TempFolder() / "eight.mod").string();
  std::ostringstream err;
  irvplay::Song song(options, err);
  EXPECT_EQ(irvplay::measure_length(song, kSecond_ns).status, irvplay::kRefused);
  EXPECT_NE(err.str().find("not a four-channel module"), std::string::npos) << err.str();
}

// A song whose sound at an order depends on what came before it: speed 3 set in
// order 0 (3.8 s an order), a note struck there still sounding, a vibrato and a
// volume slide running on; its looped sample is a ramp, so every step of the
// position is heard.
modtest::ModuleBuilder StatefulSong(int orders) {
  modtest::ModuleBuilder m = modtest::ConstantSong(orders);
  m.sample(1).data.resize(1000);
  for (int i = 0; i < 1000; ++i) m.sample(1).data[i] = static_cast<int8_t>((i * 7) % 200 - 100);
  for (int order = 0; order < orders; ++order) m.orders[order] = static_cast<uint8_t>(order % 2);
  m.SetCell(0, 4, 1, {1, 320, 0x4, 0x48});
  m.SetCell(0, 0, 2, {0, 0, 0xF, 0x03});
  m.SetCell(1, 0, 3, {1, 254, 0xA, 0x01});
  m.SetCell(1, 32, 1, {0, 0, 0x6, 0x01});
  return m;
}

// What a software device played from where the song was heard from: its level at
// every timer period (as --wav writes it), by sample index from the first tick.
struct Levels {
  int64_t first = 0;
  std::vector<uint8_t> levels;
};

Levels PlayLevels(irvplay::Song& song, int64_t seconds_ns) {
  pc::AudioSource* source = pc::audio_sources().at(0);
  while (!song.started()) song.advance(1'000'000);
  const uint32_t period = pc::machine().device<pc::Pit>()->period_ticks();
  host::LevelSampler sampler(song.first_tick_ns(), period, source->level);
  const pc::time_ns until = song.sound_from_ns() + seconds_ns;
  while (pc::now_ns() < until && song.advance(10'000'000)) {
  }
  std::vector<uint8_t> all;
  sampler.take(*source, until, all);
  Levels heard;
  while (heard.first < std::ssize(all) && sampler.sample_time(heard.first) < song.sound_from_ns()) {
    ++heard.first;
  }
  heard.levels.assign(all.begin() + heard.first, all.end());
  return heard;
}

// A seek once the song has been measured goes on from a snapshot taken while it was
// measured: it costs a fraction of the song's time, and what follows sounds as the
// same moment of a play from the start does, through both software devices.
TEST_F(IrvplayLengthTest, ASeekAfterTheMeasureSoundsAsAPlayFromTheStart) {
  modtest::WriteFile("stateful.mod", StatefulSong(6).Bytes());
  const auto kOrder_ns = static_cast<int64_t>(64 * 3 * 300 * kTimerPeriod_s * 1e9);
  const struct {
    const char* device;
    std::optional<int> order;
    int64_t at_ns;
  } cases[] = {
      {"sb", 4, 0},
      {"dac", 3, 0},
      {"sb", {}, 3 * kOrder_ns + kOrder_ns / 3},
      {"dac", {}, 5 * kOrder_ns - 123'456'789},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + (c.order ? "order" : "time"));
    irvplay::Options options = irvplay::parse_options(
        {(modtest::TempFolder() / "stateful.mod").string(), "--device", c.device});
    std::ostringstream err;
    irvplay::Song song(options, err);
    ASSERT_EQ(song.start_at(0, nullptr, false), 0) << err.str();
    const Levels whole = PlayLevels(song, 6 * kOrder_ns);

    ASSERT_EQ(irvplay::measure_length(song, 60 * kSecond_ns).status, 0) << err.str();
    std::ostringstream rows;
    const int status =
        c.order ? song.start_at(*c.order, &rows, true) : song.start_at_time(c.at_ns, &rows, true);
    ASSERT_EQ(status, 0) << err.str();
    // From a snapshot: far less time went by on the machine than up to there.
    EXPECT_LT(pc::now_ns(), kOrder_ns);
    const std::vector<RowEvent> first = song.take_rows();
    ASSERT_FALSE(first.empty());
    if (c.order) {
      EXPECT_EQ(first.front().order, *c.order);
      EXPECT_EQ(first.front().row, 0);
      EXPECT_NEAR(static_cast<double>(first.front().at_ns),
                  static_cast<double>(*c.order * kOrder_ns), 1e6);
    } else {
      EXPECT_EQ(first.front().order, c.at_ns / kOrder_ns);
      EXPECT_LE(first.front().at_ns, c.at_ns);
      EXPECT_GT(first.front().at_ns, c.at_ns - kOrder_ns / 64);
    }
    const Levels heard = PlayLevels(song, kSecond_ns);
    ASSERT_GT(heard.levels.size(), 10000u);
    ASSERT_LE(heard.first + std::ssize(heard.levels), heard.first + std::ssize(whole.levels));
    const auto from = whole.levels.begin() + (heard.first - whole.first);
    // The last sample is read where the play was cut, so it is left out.
    EXPECT_TRUE(std::equal(heard.levels.begin(), heard.levels.end() - 1, from));
    EXPECT_GT(std::set<uint8_t>(heard.levels.begin(), heard.levels.end()).size(), 20u);
    song.finish();
  }
}

TEST(IrvplayOptions, SeekTakesMinutesAndSecondsOrSeconds) {
  const struct {
    const char* text;
    std::optional<int64_t> ns;
  } cases[] = {
      {"90", 90 * kSecond_ns},
      {"2.5", 2'500'000'000},
      {"1:30", 90 * kSecond_ns},
      {"0:05", 5 * kSecond_ns},
      {"10:00.5", 600'500'000'000},
      {"0", 0},
      {"1:5", {}},
      {"1:60", {}},
      {"-1", {}},
      {"1:", {}},
      {":30", {}},
      {"1:30:00", {}},
      {"1e3", {}},
      {"inf", {}},
      {" 1", {}},
      {"", {}},
      {"1..2", {}},
      {"100000", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(irvplay::parse_time(c.text), c.ns);
  }
  EXPECT_THROW(irvplay::parse_options({"a.mod", "--seek", "1:5"}), host::UsageError);
  EXPECT_THROW(irvplay::parse_options({"a.mod", "--seek", "10", "--start", "2"}), host::UsageError);
  EXPECT_EQ(irvplay::parse_options({"a.mod", "--seek", "1:02"}).seek_ns, 62 * kSecond_ns);
}

#ifdef IRV_WINDOW

// ---- runs of the executable ----

const std::string& Irvplay() {
  static const std::string path = std::string(IRV_BINARY_DIR) + "/irvplay";
  return path;
}

class IrvplayLiveRun : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irvplay_live_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    modtest::WriteFile("live.mod", modtest::ConstantSong(2).Bytes());
    song_ = (modtest::TempFolder() / "live.mod").string();
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
    PlayerTest::TearDown();
  }
  fs::path dir_;
  std::string song_;
};

// With SDL's disk driver the speakers' sound lands in a file, at the pace of the real
// clock: 48000 Hz 16-bit stereo.
TEST_F(IrvplayLiveRun, PlaysWhatTheDevicePlaysToTheSpeakers) {
  constexpr double kSeconds = 1.5;
  const std::string raw = (dir_ / "speakers.raw").string();
  const std::string command = "cd " + shell_quoted(dir_.string()) +
                              " && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + shell_quoted(raw) +
                              " " + shell_quoted(Irvplay()) + " " + shell_quoted(song_) +
                              " --seconds 1.5 --trace-rows >out.txt 2>err.txt </dev/null";
  const int status = std::system(("bash -c " + shell_quoted(command)).c_str());
  const std::string out = read_file(dir_ / "out.txt");
  const std::string err = read_file(dir_ / "err.txt");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << err;
  // Not a terminal: no progress line.
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
  EXPECT_EQ(err.find("order"), std::string::npos) << err;

  // The same song rendered to a WAV file: the same rows, and the device's level.
  std::ostringstream wav_out, wav_err;
  const std::string wav = (dir_ / "song.wav").string();
  ASSERT_EQ(
      irvplay::run({song_, "--seconds", "1.5", "--trace-rows", "--wav", wav}, wav_out, wav_err), 0)
      << wav_err.str();
  EXPECT_EQ(out, wav_out.str());
  const std::string wav_bytes = read_file(wav);
  ASSERT_GT(wav_bytes.size(), 44u + 1000);
  const int level = static_cast<unsigned char>(wav_bytes[44 + 1000]);
  ASSERT_NE(level, 0x80);
  const int16_t expected = static_cast<int16_t>((level - 0x80) * 256);

  const std::string sound = read_file(raw);
  ASSERT_EQ(sound.size() % 4, 0u);
  const size_t frames = sound.size() / 4;
  size_t playing = 0, other = 0;
  for (size_t f = 0; f < frames; ++f) {
    int16_t left, right;
    std::memcpy(&left, &sound[4 * f], 2);
    std::memcpy(&right, &sound[4 * f + 2], 2);
    EXPECT_EQ(left, right) << f;
    if (left == expected) {
      ++playing;
    } else if (left != 0) {
      ++other;  // the edges of the note, averaged with silence
    }
    if (HasFailure()) break;
  }
  EXPECT_NEAR(static_cast<double>(playing), kSeconds * 48000, 4);
  EXPECT_LE(other, 2u);
  // Silence around it: what came before the first tick, and the device's last block.
  EXPECT_GE(static_cast<double>(frames), kSeconds * 48000);
  EXPECT_LT(static_cast<double>(frames), (kSeconds + 1) * 48000);
}

// irvplay on a pseudo-terminal (its controlling terminal, 80 columns, 24 lines), with
// SDL's dummy audio driver; `env` sets variables ("NAME=VALUE"), and standard output
// goes to `out_file` when one is named.
class PtyRun {
 public:
  explicit PtyRun(const std::vector<std::string>& args, unsigned short columns = 80,
                  const std::vector<std::string>& env = {}, const std::string& out_file = "") {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name == nullptr) return;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(slave_, TIOCSWINSZ, &size);

    std::vector<std::string> env_text = env;
    env_text.emplace_back("SDL_AUDIODRIVER=dummy");
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const bool set_here = std::any_of(env_text.begin(), env_text.end(), [&](const auto& mine) {
        return entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
      });
      if (!set_here) env_text.emplace_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
      if (!out_file.empty()) {
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::close(out);
      }
      ::close(slave_);
      ::close(master_);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The terminal's settings as the program left them.
  tcflag_t local_flags() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t.c_lflag;
  }

  // Reads what it writes until `text` appears (true) or it exits (false).
  bool read_until(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      if (!pump() && exited()) return output_.find(text) != std::string::npos;
    }
    return true;
  }
  // Reads until it exits; its exit status, or -1 when it has not ended in a long while
  // (or ended by a signal).
  int wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exited()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      pump();
    }
    while (pump()) {
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  bool pump() {
    pollfd in{master_, POLLIN, 0};
    if (::poll(&in, 1, 50) <= 0 || (in.revents & POLLIN) == 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  bool exited() {
    if (status_ >= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

// How each way of stopping ends: the status, the line left on the terminal, and the
// terminal given back as it was (it is taken over while playing).
TEST_F(IrvplayLiveRun, OnATerminalShowsProgressAndStopsOnKeysAndSignals) {
  enum class Stop { kNone, kKeys, kSignal };
  const struct {
    const char* what;
    std::vector<std::string> args;
    Stop stop;
    std::string keys;
    int status;
    std::string shown;  // on the last progress line
    int signal_number = 0;
  } cases[] = {
      {"song ends", {"--seconds", "1"}, Stop::kNone, "", 0, "0:01 / 0:01"},
      {"q", {}, Stop::kKeys, "q", 0, " / 0:15"},  // the length: 2 orders of 7.6 s
      {"Esc", {"--seconds", "30"}, Stop::kKeys, "\x1b", 0, " / 0:30"},
      {"Ctrl+C", {"--seconds", "30"}, Stop::kKeys, "\x03", 130, " / 0:30"},
      {"SIGTERM", {"--seconds", "30"}, Stop::kSignal, "", 143, " / 0:30", SIGTERM},
      // The terminal hung up, or Ctrl+\ typed: the same orderly way out.
      {"SIGHUP", {"--seconds", "30"}, Stop::kSignal, "", 129, " / 0:30", SIGHUP},
      {"Ctrl+\\", {"--seconds", "30"}, Stop::kKeys, "\x1c", 131, " / 0:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {Irvplay(), song_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyRun run(args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("order 0/2  pattern  0  row  1  live.mod")) << run.output();
    EXPECT_EQ(run.local_flags() & (ICANON | ECHO), 0u);
    if (c.stop == Stop::kKeys) run.type(c.keys);
    if (c.stop == Stop::kSignal) ::kill(run.pid(), c.signal_number);
    EXPECT_EQ(run.wait(), c.status) << run.output();
    EXPECT_EQ(run.local_flags() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    // One line, rewritten in place ("\r" LINE clear-to-end), ended for the shell's
    // prompt.
    const std::string& out = run.output();
    const size_t clear = out.rfind("\x1b[K");
    ASSERT_NE(clear, std::string::npos) << out;
    const size_t start = out.rfind('\r', clear);
    ASSERT_NE(start, std::string::npos) << out;
    const std::string line = out.substr(start + 1, clear - start - 1);
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_LE(line.size(), 79u);
    const std::string after = out.substr(clear + 3);
    EXPECT_EQ(after.find_first_not_of('\r'), after.size() - 1) << testing::PrintToString(after);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// The keys while playing: Space pauses (the line says so) and resumes, Right goes to
// the next order, n to the next file, q ends them all.
TEST_F(IrvplayLiveRun, KeysPauseSeekAndMoveThroughTheFiles) {
  modtest::WriteFile("second.mod", modtest::ConstantSong(1).Bytes());
  const std::string second = (modtest::TempFolder() / "second.mod").string();
  PtyRun run({Irvplay(), song_, second});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_until("order 0/2  pattern  0  row  1  live.mod")) << run.output();
  run.type(" ");
  ASSERT_TRUE(run.read_until("  paused  live.mod")) << run.output();
  run.type(" ");
  run.type("\x1b[C");
  ASSERT_TRUE(run.read_until("order 1/2  pattern  0  row  1  live.mod")) << run.output();
  // The clock goes on from the song's time at order 1, not from 0:00.
  const std::string& out = run.output();
  const size_t line = out.rfind('\r', out.find("order 1/2"));
  EXPECT_EQ(out.compare(line + 1, 4, "0:07"), 0) << out.substr(line + 1, 20);
  run.type("n");
  ASSERT_TRUE(run.read_until("order 0/1  pattern  0  row  1  second.mod")) << run.output();
  run.type("q");
  EXPECT_EQ(run.wait(), 0) << run.output();
}

TEST_F(IrvplayLiveRun, SeveralFilesPlayInTurn) {
  modtest::WriteFile("second.mod", modtest::ConstantSong(1).Bytes());
  const std::string second = (modtest::TempFolder() / "second.mod").string();
  PtyRun run({Irvplay(), song_, second, "--seconds", "0.5"});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.wait(), 0) << run.output();
  const std::string& out = run.output();
  const size_t first = out.find("0:00 / 0:00  order 0/2  pattern  0  row  1  live.mod");
  const size_t then = out.find("0:00 / 0:00  order 0/1  pattern  0  row  1  second.mod");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(then, std::string::npos) << out;
  EXPECT_LT(first, then);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // one line each
}

// --start and --seek begin there at once: the first line drawn shows that order and
// the time in the song; keys typed faster than the song can follow all count.
TEST_F(IrvplayLiveRun, StartSeekAndEveryKeyGoWhereTheySay) {
  modtest::WriteFile("twelve.mod", StatefulSong(12).Bytes());
  const std::string twelve = (modtest::TempFolder() / "twelve.mod").string();
  std::string ten_rights, fifteen_rights;
  for (int i = 0; i < 15; ++i) (i < 10 ? ten_rights : fifteen_rights) += "\x1b[C";
  fifteen_rights += ten_rights;
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
    std::string first;  // the first progress line begins so
    std::string then;   // a line after the keys
    std::string never;  // a line a play without the keys would have shown before it
  } cases[] = {
      {"--start 3", {"--start", "3"}, "", "0:11 / 0:45  order  3/12  pattern  1  row  0", "", ""},
      {"--seek 0:30", {"--seek", "0:30"}, "", "0:30 / 0:45  order  7/12  pattern  1  row ", "", ""},
      {"ten Right keys at once",
       {},
       ten_rights,
       "0:00 / 0:45  order  0/12",
       "order 10/12  pattern  0  row ",
       "order  5/12"},
      {"fifteen Right keys, held at the last order",
       {"--start", "2"},
       fifteen_rights,
       "0:07 / 0:45  order  2/12",
       "order 11/12  pattern  1  row ",
       "order  7/12"},
      {"] and ] (ten seconds on each), Right, Right (held at the last), Left",
       {"--start", "5"},
       "]]\x1b[C\x1b[C\x1b[D",
       "0:19 / 0:45  order  5/12",
       "0:38 / 0:45  order 10/12",
       "order  8/12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {Irvplay(), twelve};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyRun run(args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("twelve.mod")) << run.output();
    const std::string& out = run.output();
    const size_t first = out.find('\r');
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.compare(first + 1, c.first.size(), c.first), 0) << out.substr(first + 1, 60);
    if (!c.keys.empty()) {
      run.type(c.keys);
      EXPECT_TRUE(run.read_until(c.then)) << run.output();
      EXPECT_EQ(run.output().find(c.never), std::string::npos) << run.output();
    }
    run.type("q");
    EXPECT_EQ(run.wait(), 0) << run.output();
  }
}

// The line shows the card, --loop's pass and, after + or -, the volume; at 40 columns
// they still show in the total's place.
TEST_F(IrvplayLiveRun, TheLineShowsVolumePassAndCard) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    unsigned short columns;
    std::string before, keys, after;
  } cases[] = {
      {"80 columns",
       {"--loop", "3"},
       80,
       "row  1  pass 1/3  live.mod  sb 15 kHz",
       "++",
       "vol 120%  pass 1/3  live.mod"},
      {"80 columns, the card",
       {"--device", "gus", "--loop", "inf"},
       80,
       "row  1  pass 1/inf  live.mod  gus 44.1 kHz",
       "-",
       "vol 90%  pass 1/inf  live.mod"},
      {"40 columns",
       {"--device", "dac", "--loop", "2"},
       40,
       "0:00 pass 1/2  ord 0/2  pat  0  row  1",
       "+",
       "0:00 vol 110%  ord 0/2  pat  0  row "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {Irvplay(), song_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyRun run(args, c.columns);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until(c.before)) << run.output();
    EXPECT_EQ(run.output().find("vol "), std::string::npos) << run.output();
    run.type(c.keys);
    EXPECT_TRUE(run.read_until(c.after)) << run.output();
    run.type("q");
    EXPECT_EQ(run.wait(), 0) << run.output();
    const std::string& out = run.output();
    for (size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
      const size_t end = out.find("\x1b[K", at);
      if (end != std::string::npos) {
        EXPECT_LT(end - at - 1, c.columns) << out.substr(at, 90);
      }
    }
  }
}

// A song whose rows all differ: notes, samples and effects that change from row to row
// (none that moves the song on), some cells empty, at speed 3 (16 rows a second).
modtest::ModuleBuilder BusySong() {
  modtest::ModuleBuilder m = modtest::ConstantSong(2);
  m.orders[1] = 1;
  constexpr uint8_t kEffects[] = {0x0, 0x1, 0x2, 0x4, 0x8, 0xA, 0xC, 0xE};
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        if ((row + ch) % 4 == 3) continue;
        m.SetCell(pattern, row, ch,
                  {(row + ch) % 3 + 1, player::PeriodTable[0][(row * 5 + ch * 7 + pattern) % 36],
                   kEffects[(row + ch) % 8], static_cast<uint8_t>(row * 4 + ch)});
      }
    }
  }
  m.SetCell(0, 0, 3, {0, 0, 0xF, 3});
  return m;
}

// Every part of the output between line breaks and carriage returns, without its
// escapes: what one stretch of a screen line shows.
std::vector<std::string> ScreenStretches(const std::string& out) {
  const std::string plain = std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
  std::vector<std::string> stretches;
  std::string stretch;
  for (const char c : plain) {
    if (c == '\r' || c == '\n') {
      stretches.push_back(stretch);
      stretch.clear();
    } else {
      stretch += c;
    }
  }
  stretches.push_back(stretch);
  return stretches;
}

// --view: every frame drawn shows, under the progress line, the row that line names,
// which --trace-rows named as the player reached it, with the cells the loader stored
// for it; the frames follow the trace, at most 25 a second, and on the way out the
// view is cleared and the line left standing.
TEST_F(IrvplayLiveRun, TheViewShowsTheRowBeingHeardWithTheLoadersCells) {
  const modtest::ModuleBuilder busy = BusySong();
  modtest::WriteFile("busy.mod", busy.Bytes());
  ASSERT_TRUE(Load(busy, "busy.mod"));  // the cells as the loader stores them
  const std::string trace = (dir_ / "rows.txt").string();
  const auto began = std::chrono::steady_clock::now();
  PtyRun run({Irvplay(), (modtest::TempFolder() / "busy.mod").string(), "--view", "--trace-rows",
              "--seconds", "3"},
             80, {"NO_COLOR=", "TERM=xterm"}, trace);
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.wait(), 0) << run.output();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::vector<std::tuple<int, int, int>> traced;
  std::istringstream rows(read_file(trace));
  double at_s;
  std::string word;
  int order, pattern, row;
  while (rows >> at_s >> word >> order >> pattern >> row) traced.emplace_back(order, pattern, row);
  ASSERT_GT(traced.size(), 40u);

  const std::string& out = run.output();
  // A frame: the view's lines, then up to the progress line and the line itself.
  const std::regex frame_end("\x1b\\[(\\d+)A\r([^\x1b]*)\x1b\\[K");
  const std::regex status("order (\\d+)/2  pattern +(\\d+)  row +(\\d+)");
  const std::regex current("\x1b\\[7m>(\\d\\d)\\|([^\x1b]*)\\|\x1b\\[0m");
  size_t frames = 0, next_traced = 0, from = 0;
  std::set<int> rows_shown;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), frame_end);
       it != std::sregex_iterator(); ++it) {
    const std::string view = out.substr(from, static_cast<size_t>(it->position()) - from);
    from = static_cast<size_t>(it->position() + it->length());
    ++frames;
    SCOPED_TRACE(testing::PrintToString((*it)[2].str()));
    EXPECT_EQ(std::count(view.begin(), view.end(), '\n'), std::stoi((*it)[1].str()));
    std::smatch where, shown;
    const std::string line = (*it)[2].str();
    ASSERT_TRUE(std::regex_search(line, where, status));
    ASSERT_TRUE(std::regex_search(view, shown, current)) << testing::PrintToString(view);
    const int at_order = std::stoi(where[1]), at_pattern = std::stoi(where[2]),
              at_row = std::stoi(where[3]);
    EXPECT_EQ(std::stoi(shown[1]), at_row);
    const auto traced_at = std::find(traced.begin() + static_cast<ptrdiff_t>(next_traced),
                                     traced.end(), std::make_tuple(at_order, at_pattern, at_row));
    ASSERT_NE(traced_at, traced.end()) << "not traced, or before the last frame's row";
    next_traced = static_cast<size_t>(traced_at - traced.begin());
    std::string cells;
    for (int ch = 0; ch < player::kChannels; ++ch) {
      if (ch > 0) cells += "|";
      cells += irvplay::cell_text(player::state.Patterns[at_pattern][at_row * 4 + ch],
                                  irvplay::CellDetail::kFull);
    }
    EXPECT_EQ(shown[2].str(), cells);
    rows_shown.insert(at_order * 64 + at_row);
  }
  EXPECT_GT(rows_shown.size(), 20u);
  EXPECT_LE(static_cast<double>(frames), 25 * seconds + 1) << seconds << " s";
  // The meters moved: the busy channels' bars differ from frame to frame.
  EXPECT_NE(out.find("|\x1b[32m#"), std::string::npos);
  // The way out: the line once more, ended, and the view's lines cleared.
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[K\r\n\x1b[J")
      << testing::PrintToString(out.substr(out.size() - 100));
}

// v shows and hides the view; without colour where NO_COLOR or TERM=dumb says so, and
// never a line wider than the terminal.
TEST_F(IrvplayLiveRun, VShowsAndHidesTheViewWithinTheTerminalsConventions) {
  modtest::WriteFile("busy.mod", BusySong().Bytes());
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    unsigned short columns;
  } cases[] = {
      {"NO_COLOR, 40 columns, v shows it", {}, {"NO_COLOR=1", "TERM=xterm"}, 40},
      {"TERM=dumb, --view, v hides it", {"--view"}, {"NO_COLOR=", "TERM=dumb"}, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {Irvplay(), (modtest::TempFolder() / "busy.mod").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyRun run(args, c.columns, c.env);
    ASSERT_TRUE(run.started());
    const std::string kMeters = "\r\n   |";
    ASSERT_TRUE(run.read_until("row  2")) << run.output();
    if (c.args.empty()) {
      EXPECT_EQ(run.output().find(kMeters), std::string::npos);
      run.type("v");
    }
    ASSERT_TRUE(run.read_until(kMeters)) << run.output();
    run.type("v");
    ASSERT_TRUE(run.read_until("\x1b[J")) << run.output();
    const size_t hidden = run.output().find("\x1b[J");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.type("q");
    EXPECT_EQ(run.wait(), 0) << run.output();
    const std::string& out = run.output();
    // Hidden: from there on only the line, ended once at the way out.
    EXPECT_EQ(std::count(out.begin() + static_cast<ptrdiff_t>(hidden), out.end(), '\n'), 1)
        << testing::PrintToString(out.substr(hidden));
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*m")));
    for (const std::string& stretch : ScreenStretches(out)) {
      EXPECT_LT(stretch.size(), c.columns) << stretch;
    }
    EXPECT_EQ(run.local_flags() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  }
}

// --start past the end of one song of several: that song begins at its last order,
// with a line that says so, and the others play as asked.
TEST_F(IrvplayLiveRun, AStartPastOneSongsEndGoesOnWithTheOthers) {
  modtest::WriteFile("four.mod", modtest::ConstantSong(4).Bytes());
  const std::string four = (modtest::TempFolder() / "four.mod").string();
  PtyRun run({Irvplay(), song_, four, "--start", "3", "--seconds", "0.5"});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.wait(), 0) << run.output();
  const std::string& out = run.output();
  EXPECT_NE(out.find("live.mod': the song has 2 orders; it begins at its last, 1\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("order 1/2  pattern  0  row  0  live.mod"), std::string::npos) << out;
  EXPECT_NE(out.find("order 3/4  pattern  0  row  0  four.mod"), std::string::npos) << out;
  EXPECT_EQ(out.find("four.mod': the song has"), std::string::npos) << out;
}

// A WAV is binary: it goes to a file or a pipe, never onto the terminal.
TEST_F(IrvplayLiveRun, AWavIsNotWrittenToATerminal) {
  PtyRun run({Irvplay(), song_, "--wav", "-", "--seconds", "1"});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.wait(), 64);
  EXPECT_EQ(run.output(), "irvplay: not writing a WAV to a terminal; use a file or a pipe\r\n");
}

// The padded copy of a module cut short in its sample data lives in a temporary
// folder, gone however play ends: a signal, or a second one that ends it at once.
TEST_F(IrvplayLiveRun, APaddedCopyIsRemovedOnEveryWayOut) {
  const std::string bytes = read_file(song_);
  ASSERT_GT(bytes.size(), 2000u);
  const fs::path folder = modtest::TempFolder() / "padded_tmp";
  for (const int signal_number : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string cut = (folder / "cut.mod").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 500);
    const fs::path tmp = folder / "tmp";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    PtyRun run({Irvplay(), cut, "--seconds", "30"});
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("order 0/")) << run.output();
    EXPECT_FALSE(fs::is_empty(tmp));
    ::kill(run.pid(), signal_number);
    EXPECT_EQ(run.wait(), 128 + signal_number) << run.output();
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(run.local_flags() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  }
}

#endif  // IRV_WINDOW

}  // namespace
