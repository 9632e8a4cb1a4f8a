// irvplay run in-process: its command line, refused modules, the WAV renders on each device,
// long and huge songs, and --version and --info.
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

#include "host/quoted_text.h"
#include "irvplay/run.h"
#include "memory_probe.h"
#include "player/mod_header.h"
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
      {song, song, "--wav", "x.wav"},  // --wav takes one module
      {song, "--loop", "0", "--wav", "x.wav"},
      {song, "--loop", "inf", "--wav", "x.wav"},  // for ever, without --seconds
      {song, "--start", "128", "--wav", "x.wav"},
      {song, "--seek", "1:5", "--wav", "x.wav"},
      {song, "--start", "1", "--seek", "2", "--wav", "x.wav"},  // two places to begin
      {song, "--wav", "-", "--trace-rows"},
#ifndef IRV_WINDOW
      {song},  // no --wav: this build cannot play to the speakers
#endif
      {song, "--rate", "44001", "--wav", PathOf("x.wav")},  // too fast for the Sound Blaster
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result r = RunIrvplay(args);
    EXPECT_EQ(r.status, 64) << testing::PrintToString(args);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("irvplay: ", 0), 0u) << r.err;
  }
}

// Every number on the command line is decimal, with nothing around it: no hexadecimal,
// blanks, signs, exponents or "inf". The message shows the value escaped.
TEST_F(IrvplayTest, NumbersAreDecimalOnly) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  const struct {
    const char* option;
    std::string value;
  } cases[] = {
      {"--seconds", "0x10"},  {"--seconds", " 5"},  {"--seconds", "5 "},  {"--seconds", "+5"},
      {"--seconds", "1e3"},   {"--seconds", "inf"}, {"--seconds", "nan"}, {"--seconds", "."},
      {"--seconds", "1.2.3"}, {"--seconds", ""},    {"--seconds", "0"},   {"--seconds", "86401"},
      {"--rate", "0x3a98"},   {"--rate", " 15000"}, {"--rate", "+15000"}, {"--rate", "15000 "},
      {"--loop", "0x2"},      {"--loop", " 2"},     {"--loop", "+2"},     {"--loop", "2\x1b"},
      {"--start", "0x1"},     {"--start", " 1"},    {"--start", "+1"},    {"--start", "\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + host::quoted_text(c.value));
    const Result r = RunIrvplay({PathOf("song.mod"), c.option, c.value, "--wav", PathOf("n.wav")});
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_NE(r.err.find(host::quoted_text(c.value)), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  for (const char* seconds : {"0.5", ".5", "1."}) {
    SCOPED_TRACE(seconds);
    std::filesystem::remove(PathOf("n.wav"));
    EXPECT_EQ(
        RunIrvplay({PathOf("song.mod"), "--seconds", seconds, "--wav", PathOf("n.wav")}).status, 0);
  }
}

// A rate out of range names the range the device takes.
TEST_F(IrvplayTest, RateOutOfRangeNamesTheRange) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  const struct {
    std::vector<std::string> args;
    const char* range;
  } cases[] = {
      {{"--rate", "10"}, "50 to 65535"},
      {{"--rate", "fast"}, "50 to 65535"},
      {{"--rate", "70000"}, "50 to 65535"},
      {{"--rate", "44001"}, "50 to 44000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {PathOf("song.mod"), "--wav", PathOf("x.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunIrvplay(args);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find(c.range), std::string::npos) << r.err;
  }
}

// Each refusal says why in one line, and nothing else comes first.
TEST_F(IrvplayTest, RefusedFilesExitWith1AndSayWhy) {
  modtest::ModuleBuilder eight("8CHN");
  eight.sample(1).lengthWords = 1000;  // sample data missing as well
  std::vector<uint8_t> eight_bytes = eight.Bytes();
  eight_bytes.resize(eight_bytes.size() - 1000);
  modtest::WriteFile("eight.mod", eight_bytes);
  modtest::WriteFile("six.mod", modtest::ModuleBuilder("6CHN").Bytes());
  modtest::ModuleBuilder empty;
  empty.songLength = 0;
  modtest::WriteFile("empty.mod", empty.Bytes());
  modtest::WriteFile("tiny.mod", std::vector<uint8_t>(600, 1));
  std::string text;
  while (text.size() < 3000) text += "A plain text file, a few lines of it.\nNothing else.\n";
  modtest::WriteFile("notes.txt", std::vector<uint8_t>(text.begin(), text.end()));
  std::filesystem::create_directories(modtest::TempFolder() / "songs.mod");
  std::vector<uint8_t> cut = modtest::ConstantSong().Bytes();
  cut.resize(1500);  // in the middle of its pattern
  modtest::WriteFile("cut.mod", cut);
  modtest::WriteFile("nothing.mod", {});
  // 31-sample modules with tags the player does not know. Read in the 15-sample layout,
  // as the loader reads them, the song length is the first byte of the 16th sample's
  // name and the order table runs over the 16th to 20th samples' records: the song is
  // empty, or a name byte over 127 makes the orders impossible, or a song length and
  // the records' volumes of 64 name 65 patterns the file is too short for.
  modtest::WriteFile("fourchn.mod", modtest::ModuleBuilder("4CHN").Bytes());
  std::vector<uint8_t> no_orders = modtest::ModuleBuilder("M!K!").Bytes();
  no_orders[player::ModHeader::sample_record_at(16)] = 0xC8;
  modtest::WriteFile("mk_orders.mod", no_orders);
  std::vector<uint8_t> too_short = modtest::ModuleBuilder("M!K!").Bytes();
  too_short[player::ModHeader::sample_record_at(15)] = 'A';
  modtest::WriteFile("mk_short.mod", too_short);
  const std::string unknown_tag =
      ": not a four-channel MOD this player knows (it plays 'M.K.' and "
      "'FLT4' modules, and 15-sample modules without a tag)\n";
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {PathOf("eight.mod"), ": not a four-channel module (8CHN)"},
      {PathOf("six.mod"), ": not a four-channel module (6CHN)"},
      {PathOf("empty.mod"), ": the song has no orders"},
      {PathOf("tiny.mod"), ": not a MOD file"},
      {PathOf("notes.txt"), ": not a MOD file"},
      {std::string(IRV_BINARY_DIR) + "/irvplay", ": not a MOD file"},
      {PathOf("songs.mod"), ": is a folder"},
      {PathOf("missing.mod"), ": no such file"},
      {PathOf("cut.mod"), ": the file is cut short"},
      {PathOf("nothing.mod"), ": empty file\n"},
      {PathOf("fourchn.mod"), ": unknown tag '4CHN'" + unknown_tag},
      {PathOf("mk_orders.mod"), ": unknown tag 'M!K!'" + unknown_tag},
      {PathOf("mk_short.mod"), ": unknown tag 'M!K!'" + unknown_tag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const bool info : {false, true}) {
      SCOPED_TRACE(info ? "--info" : "--wav");
      const Result r =
          info ? RunIrvplay({"--info", c.path}) : RunIrvplay({c.path, "--wav", PathOf("x.wav")});
      EXPECT_EQ(r.status, 1) << c.path;
      EXPECT_EQ(r.err.rfind("irvplay: " + host::quoted_text(c.path) + c.says, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// Which modules play does not follow a tag-like text in the pattern data of a
// 15-sample module: only refusals name an unknown tag.
TEST_F(IrvplayTest, FifteenSampleModuleWithTextWhereATagWouldBePlays) {
  modtest::ModuleBuilder m("");
  m.AddRampSample(1, 200);
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  std::vector<uint8_t> bytes = m.Bytes();
  ASSERT_GT(bytes.size(), player::kModHeadBytes);
  std::copy_n("M!K!", 4, &bytes[player::kModTagAt]);  // row 30, channel 0: no note
  modtest::WriteFile("old.mod", bytes);
  const Result r = RunIrvplay({PathOf("old.mod"), "--wav", PathOf("old.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(ReadWav(PathOf("old.wav")).data.empty());
}

// A module too large for the heap the software mixer keeps its samples in says so
// with both sizes, and names the card when the card would play it (the card keeps the
// samples in its own memory); one that fits in neither names the card's limit there.
TEST_F(IrvplayTest, ModulesTooLargeForTheHeapSayWhichPathHoldsThem) {
  // Ten samples of 65534 bytes in the 15-sample layout: 641 KB with its pattern.
  modtest::ModuleBuilder heap_only("");
  for (int i = 1; i <= 10; ++i) heap_only.sample(i).lengthWords = 32767;
  modtest::WriteFile("heap_only.mod", heap_only.Bytes());
  // Seventeen samples of 65534 bytes: more than the card's memory as well.
  modtest::ModuleBuilder neither;
  for (int i = 1; i <= 17; ++i) neither.sample(i).lengthWords = 32767;
  modtest::WriteFile("neither.mod", neither.Bytes());
  const std::string heap_only_path = PathOf("heap_only.mod");
  const std::string neither_path = PathOf("neither.mod");
  const std::string card_plays = " (--device gus plays it from the card's memory)";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;  // the whole of standard error
  } cases[] = {
      {{heap_only_path, "--wav", PathOf("x.wav")},
       1,
       "irvplay: " + host::quoted_text(heap_only_path) +
           ": its patterns and samples need 641 KB, more than the software mixer's 560 KB heap" +
           card_plays + "\n"},
      {{heap_only_path, "--device", "dac", "--wav", PathOf("x.wav")},
       1,
       "irvplay: " + host::quoted_text(heap_only_path) +
           ": its patterns and samples need 641 KB, more than the software mixer's 560 KB heap" +
           card_plays + "\n"},
      {{"--info", heap_only_path},
       1,
       "irvplay: " + host::quoted_text(heap_only_path) +
           ": its patterns and samples need 641 KB, more than the software mixer's 560 KB heap" +
           card_plays + "\n"},
      {{"--info", heap_only_path, "--device", "gus"}, 0, ""},
      {{"--info", neither_path},
       1,
       "irvplay: " + host::quoted_text(neither_path) +
           ": its patterns and samples need 1089 KB, more than the software mixer's 560 KB "
           "heap\n"},
      {{"--info", neither_path, "--device", "gus"},
       1,
       "irvplay: " + host::quoted_text(neither_path) +
           ": its samples need 1114078 bytes, more than the wavetable card's 1048560 bytes of "
           "sample memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result r = RunIrvplay(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.says);
  }
  const Result info = RunIrvplay({"--info", heap_only_path, "--device", "gus"});
  EXPECT_NE(info.out.find("format:    15 samples\n"), std::string::npos) << info.out;
}

// The heap's figure is the loader's own: a module that takes the heap to its last
// byte plays, and one more block is refused with the need one past the heap.
TEST_F(IrvplayTest, ModuleFillingTheHeapExactlyPlays) {
  modtest::ModuleBuilder full;
  // One 1 KB pattern, eight samples of which the mixer keeps 65535 bytes each (in
  // 64 KB of heap), and one of 48128 bytes: 560 KB to the byte.
  for (int i = 1; i <= 8; ++i) full.sample(i).lengthWords = 32768;
  full.sample(9).lengthWords = 24064;
  full.SetCell(0, 0, 0, {9, 428, 0, 0});
  modtest::WriteFile("full.mod", full.Bytes());
  modtest::ModuleBuilder over = full;
  over.sample(10).lengthWords = 2;  // 4 bytes, which take 8 of the heap
  modtest::WriteFile("over.mod", over.Bytes());
  const Result fits = RunIrvplay({"--info", PathOf("full.mod")});
  EXPECT_EQ(fits.status, 0) << fits.err;
  const Result refused = RunIrvplay({"--info", PathOf("over.mod")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(": its patterns and samples need 561 KB, more than the software "
                             "mixer's 560 KB heap (--device gus"),
            std::string::npos)
      << refused.err;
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

std::vector<std::string> TracedRows(const std::string& out) {
  std::vector<std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line.substr(line.find(" row")));
  return rows;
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
  EXPECT_EQ(TracedRows(r.out),
            (std::vector<std::string>{" row 0 0 0", " row 0 0 1", " row 0 0 63"}));
}

// A pattern loop whose rows hold a break to the next order, which jumps back: the
// second pass through the loop enters the same orders and rows with the loop's count
// changed, so the song goes on until the loop is done and the song comes round.
TEST_F(IrvplayTest, PatternLoopAcrossABreakPlaysToTheSongsEnd) {
  modtest::ModuleBuilder m = modtest::ConstantSong(2);
  m.orders[1] = 1;
  m.SetCell(0, 0, 0, {1, 428, 0xE, 0x60});  // the loop starts at row 0
  m.SetCell(0, 3, 1, {0, 0, 0xD, 0x00});    // to row 0 of order 1
  m.SetCell(1, 0, 0, {0, 0, 0xB, 0x00});    // back to order 0,
  m.SetCell(1, 0, 1, {0, 0, 0xD, 0x04});    // row 4
  m.SetCell(0, 5, 0, {0, 0, 0xE, 0x61});    // once more from row 0
  m.SetCell(0, 34, 0, {0, 0, 0xB, 0x00});   // the song's end
  modtest::WriteFile("loop.mod", m.Bytes());
  const Result r = RunIrvplay({PathOf("loop.mod"), "--wav", PathOf("l.wav"), "--trace-rows"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* row : {" row 0 0 0", " row 0 0 1", " row 0 0 2", " row 0 0 3", " row 1 1 0",
                            " row 0 0 4", " row 0 0 5"}) {
      expected.push_back(row);
    }
  }
  for (int row = 6; row <= 34; ++row) expected.push_back(" row 0 0 " + std::to_string(row));
  EXPECT_EQ(TracedRows(r.out), expected);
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
      {(links / "Song Link.mod").string(), "--wav", PathOf("linked.wav"), "--seconds", "0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWav(PathOf("linked.wav")).data.front(), 0x90);
}

// The virtual PC's own file names are DOS-like, but the player's are the host's: any
// name plays, and plays the same.
TEST_F(IrvplayTest, ModulesWithNamesDosWouldRefusePlay) {
  modtest::WriteFile("plain.mod", modtest::ConstantSong().Bytes());
  ASSERT_EQ(
      RunIrvplay({PathOf("plain.mod"), "--wav", PathOf("plain.wav"), "--seconds", "0.5"}).status,
      0);
  const auto plain = ReadWav(PathOf("plain.wav")).data;
  for (const char* name : {"odd:name.mod", "back\\slash.mod", "two..dots.mod"}) {
    SCOPED_TRACE(name);
    modtest::WriteFile(name, modtest::ConstantSong().Bytes());
    const Result r =
        RunIrvplay({PathOf(name), "--wav", PathOf("named.wav"), "--seconds", "0.5", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWav(PathOf("named.wav")).data, plain);
  }
}

// --seconds plays as long as it says and --loop every pass, past an hour too; nothing
// is said about an hour.
TEST_F(IrvplayTest, LongRendersHaveNoHiddenCap) {
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  // At 50 Hz an hour is cheap to render.
  const std::vector<std::string> rate = {"--rate", "50"};
  const auto render = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {PathOf("song.mod"), "--wav", PathOf("long.wav"), "--force"});
    args.insert(args.end(), rate.begin(), rate.end());
    const Result r = RunIrvplay(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadWav(PathOf("long.wav"));
  };
  const Wav pass = render({});
  const double rate_hz = 1193182.0 / 23863;  // the header's 50 Hz, exactly
  EXPECT_EQ(pass.rate, 50u);
  ASSERT_GT(pass.data.size(), 100u);
  for (const auto& seconds : {std::vector<std::string>{"--seconds", "4000"},
                              std::vector<std::string>{"--loop", "inf", "--seconds", "4000"},
                              std::vector<std::string>{"--loop", "2", "--seconds", "4000"}}) {
    SCOPED_TRACE(testing::PrintToString(seconds));
    EXPECT_NEAR(static_cast<double>(render(seconds).data.size()), 4000 * rate_hz, 1);
  }
  // 500 passes of 7.7 s each.
  EXPECT_EQ(render({"--loop", "500"}).data.size(), 500 * pass.data.size());
}

// A song that does not come round within an hour of play stops there, and says so.
TEST_F(IrvplayTest, ASongThatDoesNotComeRoundStopsAfterAnHour) {
  // 128 orders of 64 rows at speed 31: 85 minutes before the first row comes again.
  modtest::ModuleBuilder m = modtest::ConstantSong(128);
  m.SetCell(0, 0, 1, {0, 0, 0xF, 31});
  modtest::WriteFile("slow.mod", m.Bytes());
  const Result r = RunIrvplay({PathOf("slow.mod"), "--wav", PathOf("slow.wav"), "--rate", "50"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "irvplay: the song has not come round in an hour of play; stopped there\n");
  const Wav wav = ReadWav(PathOf("slow.wav"));
  EXPECT_NEAR(static_cast<double>(wav.data.size()), 3600.0 * 1193182 / 23863, 1);
}

// The render goes to the file as it is made: a long one takes no more memory than a
// short one (it once held the whole WAV in memory).
TEST_F(IrvplayTest, LongRendersTakeNoMoreMemory) {
  if (testutil::memory_probe_detail::kSanitized) {
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine: the resident set "
                    "would measure that, not the render";
  }
  modtest::WriteFile("song.mod", modtest::ConstantSong().Bytes());
  for (const char* device : {"sb", "dac", "gus"}) {
    SCOPED_TRACE(device);
    // 13 MB of levels, or 35 MB of card frames.
    const std::string seconds = std::string(device) == "gus" ? "200" : "300";
    const testutil::MemoryProbe probe = testutil::probe_memory(
        [&] {
          std::vector<std::string> args = {
              PathOf("song.mod"), "--device", device,  "--loop",          "inf",
              "--seconds",        seconds,    "--wav", PathOf("mem.wav"), "--force"};
          if (std::string(device) != "gus") args.insert(args.end(), {"--rate", "44000"});
          const Result r = RunIrvplay(args);
          if (r.status != 0) throw std::runtime_error(r.err);
        },
        256u << 20);
    EXPECT_TRUE(probe.completed) << probe.failure;
    EXPECT_LT(probe.peak_growth_kb, 6 * 1024);
  }
  std::filesystem::remove(PathOf("mem.wav"));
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

namespace {

// The rows of a run, as "ORDER PATTERN ROW".
std::vector<std::string> RowsOf(const std::string& out) {
  std::vector<std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    rows.push_back(line.substr(line.find("row ") + 4));
  return rows;
}

// Two orders (patterns 1 and 0), a note in each.
modtest::ModuleBuilder TwoOrderSong() {
  modtest::ModuleBuilder m = modtest::ConstantSong(2);
  m.orders[0] = 1;
  m.orders[1] = 0;
  m.SetCell(1, 0, 0, {1, 214, 0, 0});
  m.SetCell(1, 8, 2, {0, 0, 0xF, 0x03});  // speed 3 from there on
  return m;
}

TEST_F(IrvplayTest, VersionAndInfo) {
  const Result version = RunIrvplay({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("irvplay ", 0), 0u) << version.out;

  modtest::ModuleBuilder m = TwoOrderSong();
  std::vector<uint8_t> bytes = m.Bytes();
  const std::string title = "Info song";
  std::copy(title.begin(), title.end(), bytes.begin());
  std::fill(bytes.begin() + static_cast<long>(title.size()), bytes.begin() + 20, 0);
  const std::string name = "strings";
  std::copy(name.begin(), name.end(), bytes.begin() + 20);
  std::fill(bytes.begin() + 20 + static_cast<long>(name.size()), bytes.begin() + 42, 0);
  bytes[20 + 30 + 22 + 1] = 50;  // sample 2: 100 bytes,
  bytes[20 + 30 + 24] = 0x0E;    // finetune -2,
  bytes[20 + 30 + 25] = 33;      // volume 33
  bytes.insert(bytes.end(), 100, 0);
  modtest::WriteFile("info.mod", bytes);
  const Result info = RunIrvplay({"--info", PathOf("info.mod")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");

  // The loader's view of the same file.
  ASSERT_TRUE(player::LoadModule("info.mod"));
  const player::PlayerState& s = player::state;
  std::ostringstream expected;
  expected << "title:     Info song\n"
           << "format:    M.K.\n"
           << "orders:    " << int{s.SongLength} << "\n"
           << "patterns:  " << s.MaxPattern + 1 << "\n";
  EXPECT_NE(info.out.find(expected.str()), std::string::npos) << info.out;
  // 8 rows at speed 6, then 56 + 64 rows at speed 3: 408 ticks.
  EXPECT_NE(info.out.find("length:    0:08\n"), std::string::npos) << info.out;
  char row1[128], row2[128];
  std::snprintf(row1, sizeof row1, "   1  %-22s  %6u  %11u  %11u  %6u  %8d\n", "strings",
                s.Samples[0].dataLength, s.Samples[0].loopStart, s.Samples[0].loopLength,
                s.Samples[0].volume, 0);
  std::snprintf(row2, sizeof row2, "   2  %-22s  %6u  %11s  %11s  %6u  %8d\n", "",
                s.Samples[1].dataLength, "-", "-", s.Samples[1].volume, -2);
  EXPECT_NE(info.out.find(row1), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(row2), std::string::npos) << info.out;
  EXPECT_EQ(s.Samples[0].dataLength, 1000);
  EXPECT_EQ(s.Samples[1].dataLength, 100);
  EXPECT_EQ(s.Samples[1].volume, 33);
}

// --loop plays the song again; --start begins at an order, in the state a play from
// the start has there; --wav - writes the WAV to standard output.
TEST_F(IrvplayTest, LoopStartAndWavToStandardOutput) {
  modtest::WriteFile("two.mod", TwoOrderSong().Bytes());
  const std::string song = PathOf("two.mod");
  const Result once = RunIrvplay({song, "--wav", PathOf("once.wav"), "--trace-rows"});
  const Result twice =
      RunIrvplay({song, "--wav", PathOf("twice.wav"), "--trace-rows", "--loop", "2"});
  const Result from1 =
      RunIrvplay({song, "--wav", PathOf("from1.wav"), "--trace-rows", "--start", "1"});
  ASSERT_EQ(once.status, 0);
  ASSERT_EQ(twice.status, 0);
  ASSERT_EQ(from1.status, 0) << from1.err;
  const std::vector<std::string> rows = RowsOf(once.out);
  ASSERT_EQ(rows.size(), 128u);
  std::vector<std::string> two_passes = rows;
  two_passes.insert(two_passes.end(), rows.begin(), rows.end());
  EXPECT_EQ(RowsOf(twice.out), two_passes);
  EXPECT_EQ(RowsOf(from1.out), std::vector<std::string>(rows.begin() + 64, rows.end()));
  // The sound from order 1 on is the sound of the whole song's second half: the
  // speed set in order 0 and the note struck there still hold.
  const Wav whole = ReadWav(PathOf("once.wav"));
  const Wav half = ReadWav(PathOf("from1.wav"));
  ASSERT_GT(half.data.size(), 1000u);
  ASSERT_LT(half.data.size(), whole.data.size());
  EXPECT_TRUE(std::equal(half.data.begin(), half.data.end(),
                         whole.data.end() - static_cast<long>(half.data.size())));
  EXPECT_NE(half.data.front(), 0x80);

  const Result piped = RunIrvplay({song, "--wav", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string file = [&] {
    std::ifstream in(PathOf("once.wav"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_EQ(piped.out, file);
}

// --start past the song's end begins at its last order, with a note naming the file
// (escaped); --seek past its end the same.
TEST_F(IrvplayTest, AStartPastTheEndBeginsAtTheLastOrder) {
  const std::string odd = "x\x1b[2J\xff.mod";
  modtest::WriteFile(odd, TwoOrderSong().Bytes());
  const std::string song = PathOf(odd);
  const Result whole = RunIrvplay({song, "--wav", PathOf("whole.wav"), "--force", "--trace-rows"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> rows = RowsOf(whole.out);
  ASSERT_EQ(rows.size(), 128u);
  const struct {
    std::vector<std::string> where;
    std::string note;
  } cases[] = {
      {{"--start", "5"}, ": the song has 2 orders; it begins at its last, 1\n"},
      {{"--seek", "9:00"}, ": the song ends before 9:00; it begins at its last order, 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where[0]);
    std::vector<std::string> args = {song, "--wav", PathOf("late.wav"), "--force", "--trace-rows"};
    args.insert(args.end(), c.where.begin(), c.where.end());
    const Result late = RunIrvplay(args);
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(late.err, "irvplay: " + host::quoted_text(song) + c.note);
    EXPECT_NE(late.err.find("x\\x1b[2J\\xff.mod'"), std::string::npos) << late.err;
    EXPECT_EQ(RowsOf(late.out), std::vector<std::string>(rows.begin() + 64, rows.end()));
  }
}

// --seek begins at a time in the song: the row playing then comes first, with its own
// time, and the sound is the same stretch of a play from the start.
TEST_F(IrvplayTest, SeekBeginsAtATimeInTheSong) {
  modtest::WriteFile("two.mod", TwoOrderSong().Bytes());
  const std::string song = PathOf("two.mod");
  const Result whole = RunIrvplay({song, "--wav", PathOf("whole.wav"), "--force", "--trace-rows"});
  const Result late = RunIrvplay(
      {song, "--wav", PathOf("late.wav"), "--force", "--trace-rows", "--seek", "0:05.5"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(late.status, 0) << late.err;
  const auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  const std::vector<std::string> rows = lines(whole.out);
  const std::vector<std::string> from = lines(late.out);
  ASSERT_FALSE(from.empty());
  const auto at = std::find(rows.begin(), rows.end(), from.front());
  ASSERT_NE(at, rows.end()) << from.front();
  ASSERT_NE(at + 1, rows.end());
  EXPECT_EQ(from, std::vector<std::string>(at, rows.end()));
  EXPECT_LE(std::stod(from.front()), 5.5);
  EXPECT_GT(std::stod(*(at + 1)), 5.5);
  const Wav all = ReadWav(PathOf("whole.wav"));
  const Wav part = ReadWav(PathOf("late.wav"));
  const auto skipped = static_cast<long>(all.data.size() - part.data.size());
  EXPECT_NEAR(static_cast<double>(skipped) / all.rate, 5.5, 0.001);
  EXPECT_TRUE(std::equal(part.data.begin(), part.data.end(), all.data.begin() + skipped));
}

// Several modules with --wav: one WAV each in the folder --wav names, and a refusal
// in one line when it names no folder.
TEST_F(IrvplayTest, SeveralModulesGoToAFolderOfWavs) {
  modtest::WriteFile("one.mod", modtest::ConstantSong(1).Bytes());
  modtest::WriteFile("two.mod", TwoOrderSong().Bytes());
  const std::string folder = PathOf("wavs");
  std::filesystem::create_directories(folder);
  const Result r = RunIrvplay({PathOf("one.mod"), PathOf("two.mod"), "--wav", folder});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"one", "two"}) {
    SCOPED_TRACE(name);
    const Result alone =
        RunIrvplay({PathOf(std::string(name) + ".mod"), "--wav", PathOf("alone.wav"), "--force"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const Wav expected = ReadWav(PathOf("alone.wav"));
    const Wav written = ReadWav(folder + "/" + name + ".wav");
    EXPECT_GT(written.data.size(), 1000u);
    EXPECT_EQ(written.data, expected.data);
  }
  const Result refused = RunIrvplay({PathOf("one.mod"), PathOf("two.mod"), "--wav", "x.wav"});
  EXPECT_EQ(refused.status, 64);
  EXPECT_EQ(refused.err,
            "irvplay: --wav writes one module's sound to a file: give one module, or a folder "
            "for one WAV per module\n");
}

TEST_F(IrvplayTest, InfoOnSeveralFilesGoesOnPastARefusal) {
  modtest::WriteFile("two.mod", TwoOrderSong().Bytes());
  modtest::WriteFile("eight.mod", modtest::ModuleBuilder("8CHN").Bytes());
  const Result r =
      RunIrvplay({"--info", PathOf("two.mod"), PathOf("eight.mod"), PathOf("two.mod")});
  EXPECT_EQ(r.status, 1);
  size_t files = 0;
  for (size_t at = r.out.find("file:"); at != std::string::npos; at = r.out.find("file:", at + 1)) {
    ++files;
  }
  EXPECT_EQ(files, 2u);
  EXPECT_NE(r.err.find("not a four-channel module"), std::string::npos) << r.err;
}

}  // namespace
