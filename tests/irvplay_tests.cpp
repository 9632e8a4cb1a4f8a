#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "irvplay/run.h"
#include "memory_probe.h"
#include "player_fixture.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result RunIrvplay(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = irvplay::run(args, out, err);
  return {status, out.str(), err.str()};
}

std::string PathOf(const std::string& name) {
  return (modtest::TempFolder() / name).string();
}

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<uint8_t> data;
};

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return w;
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
  };
  w.channels = static_cast<uint16_t>(le(22, 2));
  w.rate = le(24, 4);
  w.bits = static_cast<uint16_t>(le(34, 2));
  w.data.assign(b.begin() + 44, b.begin() + 44 + le(40, 4));
  return w;
}

constexpr double kTimerRate_hz = 1193182.0 / 79;

class IrvplayTest : public PlayerTest {};

TEST_F(IrvplayTest, BadCommandLinesExitWith64) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  const std::string song = PathOf("song.mod");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {song, "--bogus"},
      {song, "--device", "awe", "--wav", "x.wav"},
      {song, "--device", "gus", "--rate", "22050", "--wav", "x.wav"},  // the card's own rate
      {song, "--port", "zz", "--wav", "x.wav"},
      {song, "--rate", "10", "--wav", "x.wav"},
      {song, "--rate", "fast", "--wav", "x.wav"},
      {song, "--seconds", "-1", "--wav", "x.wav"},
      {song, "--wav"},
      {song, song, "--wav", "x.wav"},
#ifndef IRV_WINDOW
      {song},  // no --wav: this build cannot play to the speakers
#endif
      {song, "--rate", "44001", "--wav", PathOf("x.wav")},  // too fast for the Sound Blaster
  };
  for (const auto& args : cases) {
    const Result r = RunIrvplay(args);
    EXPECT_EQ(r.status, 64) << testing::PrintToString(args);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("irvplay: ", 0), 0u) << r.err;
  }
}

TEST_F(IrvplayTest, RefusedModulesExitWith1) {
  modtest::WriteFile("eight.mod", modtest::ModuleBuilder("8CHN").Bytes());
  modtest::ModuleBuilder empty;
  empty.songLength = 0;
  modtest::WriteFile("empty.mod", empty.Bytes());
  modtest::WriteFile("tiny.mod", std::vector<uint8_t>(600, 1));
  for (const char* name : {"eight.mod", "empty.mod", "tiny.mod", "missing.mod"}) {
    const Result r = RunIrvplay({PathOf(name), "--wav", PathOf("x.wav")});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(IrvplayTest, RendersUntilTheSongComesRound) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  const Result r = RunIrvplay({PathOf("song.mod"), "--wav", PathOf("song.wav"), "--trace-rows"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav wav = ReadWav(PathOf("song.wav"));
  EXPECT_EQ(wav.rate, 15104u);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 8);
  // 64 rows of 6 ticks of 300 samples, from the first tick to the repeat.
  EXPECT_EQ(wav.data.size(), 64u * 6 * 300);
  EXPECT_EQ(wav.data.front(), 0x90);  // the first interrupt already plays the note
  EXPECT_EQ(wav.data.back(), 0x90);
  std::istringstream rows(r.out);
  std::string line;
  int n = 0;
  while (std::getline(rows, line)) {
    double seconds;
    char word[8];
    unsigned order, pattern, row;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %7s %u %u %u", &seconds, word, &order, &pattern, &row),
              5);
    EXPECT_EQ(std::string(word), "row");
    EXPECT_EQ(row, static_cast<unsigned>(n));
    EXPECT_NEAR(seconds, n * 6 * 300 / kTimerRate_hz, 2e-6);
    ++n;
  }
  EXPECT_EQ(n, 64);
}

TEST_F(IrvplayTest, SecondsLimitAndTheTwoDevicesAgree) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  ASSERT_EQ(RunIrvplay({PathOf("song.mod"), "--wav", PathOf("sb.wav"), "--seconds", "2"}).status,
            0);
  ASSERT_EQ(RunIrvplay({PathOf("song.mod"), "--wav", PathOf("dac.wav"), "--seconds", "2",
                        "--device", "dac", "--port", "3BC"})
                .status,
            0);
  const Wav sb = ReadWav(PathOf("sb.wav"));
  const Wav dac = ReadWav(PathOf("dac.wav"));
  EXPECT_NEAR(static_cast<double>(sb.data.size()), 2 * kTimerRate_hz, 1);
  EXPECT_EQ(sb.data, dac.data);
}

TEST_F(IrvplayTest, TheWavetableCardRendersStereoFromTheFirstTick) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  const Result r = RunIrvplay(
      {PathOf("song.mod"), "--device", "gus", "--wav", PathOf("gus.wav"), "--trace-rows"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav wav = ReadWav(PathOf("gus.wav"));
  EXPECT_EQ(wav.rate, 44100u);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  // 64 rows of 6 ticks at 50 Hz (the timer's 1193182 / 23863 Hz), from the first tick.
  const double seconds = 64 * 6 / (1193182.0 / 23863);
  EXPECT_NEAR(static_cast<double>(wav.data.size() / 4), seconds * 44100, 2);
  const auto frame = [&](size_t i, int side) {
    return static_cast<int16_t>(wav.data[4 * i + 2 * side] | wav.data[4 * i + 2 * side + 1] << 8);
  };
  // Channel 0 sits left of centre: the note sounds from the first tick's few
  // microseconds of register writes on, louder left.
  EXPECT_GT(frame(5, 0), frame(5, 1));
  EXPECT_GT(frame(5, 1), 0);
  EXPECT_EQ(frame(wav.data.size() / 4 - 1, 0), frame(5, 0));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 64);
  EXPECT_EQ(r.out.rfind("0.000000 row 0 0 0\n", 0), 0u) << r.out.substr(0, 40);
}

TEST_F(IrvplayTest, RateSetsTheWavRate) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  ASSERT_EQ(RunIrvplay(
                {PathOf("song.mod"), "--wav", PathOf("r.wav"), "--seconds", "1", "--rate", "22050"})
                .status,
            0);
  const Wav wav = ReadWav(PathOf("r.wav"));
  EXPECT_EQ(wav.rate, 22096u);  // 1193182 / 54 = 22096.0
  EXPECT_NEAR(static_cast<double>(wav.data.size()), 1193182.0 / 54, 1);
}

// Play that jumps back inside an order to rows it has not played yet goes on; the
// render ends when play enters an order at a row it already played.
TEST_F(IrvplayTest, JumpsToUnplayedRowsKeepPlaying) {
  modtest::ModuleBuilder m = modtest::ConstantSong();
  m.SetCell(0, 1, 0, {0, 0, 0xB, 0x00});
  m.SetCell(0, 1, 1, {0, 0, 0xD, 0x63});   // row 1 goes to row 63 of order 0
  m.SetCell(0, 63, 1, {0, 0, 0xD, 0x01});  // row 63 goes on to row 1: played already
  modtest::WriteFile("back.mod", m.Bytes());
  const Result r = RunIrvplay({PathOf("back.mod"), "--wav", PathOf("b.wav"), "--trace-rows"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line.substr(line.find(" row")));
  EXPECT_EQ(rows, (std::vector<std::string>{" row 0 0 0", " row 0 0 1", " row 0 0 63"}));
}

TEST_F(IrvplayTest, ModuleCutShortInItsSampleDataPlays) {
  modtest::ModuleBuilder m = modtest::ConstantSong();
  std::vector<uint8_t> bytes = m.Bytes();
  bytes.resize(bytes.size() - 300);
  modtest::WriteFile("cut.mod", bytes);
  const Result r = RunIrvplay({PathOf("cut.mod"), "--wav", PathOf("c.wav"), "--seconds", "0.5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("300 bytes"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWav(PathOf("c.wav")).data.front(), 0x90);
}

// The machine opens no link that leads out of its folder; a song named through one still
// plays, from where the link leads.
TEST_F(IrvplayTest, SongNamedThroughALinkPlays) {
  modtest::WriteFile("linked_song.mod", modtest::ConstantSong().Bytes());
  const std::filesystem::path links = modtest::TempFolder() / "links";
  std::filesystem::create_directories(links);
  std::filesystem::remove(links / "Song Link.mod");
  std::filesystem::create_symlink(PathOf("linked_song.mod"), links / "Song Link.mod");
  const Result r = RunIrvplay(
      {(links / "Song Link.mod").string(), "--wav", PathOf("l.wav"), "--seconds", "0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWav(PathOf("l.wav")).data.front(), 0x90);
}

// A module file of gigabytes (sparse) plays from its first bytes without being read whole.
TEST_F(IrvplayTest, HugeModuleFilePlaysWithoutBeingReadWhole) {
  modtest::WriteFile("huge.mod", modtest::ConstantSong().Bytes());
  ASSERT_EQ(::truncate(PathOf("huge.mod").c_str(), off_t{3} << 30), 0);
  const testutil::MemoryProbe probe = testutil::probe_memory(
      [] {
        const Result r =
            RunIrvplay({PathOf("huge.mod"), "--wav", PathOf("h.wav"), "--seconds", "0.5"});
        if (r.status != 0) throw std::runtime_error(r.err);
        if (ReadWav(PathOf("h.wav")).data.front() != 0x90) throw std::runtime_error("silent");
      },
      256u << 20);
  EXPECT_TRUE(probe.completed) << probe.failure;
  EXPECT_LT(probe.peak_growth_kb, 32 * 1024);
  std::filesystem::remove(PathOf("huge.mod"));
}

}  // namespace
