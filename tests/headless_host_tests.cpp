// The headless host end to end, through the built `ironvalve` executable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_helpers.h"

namespace {

using testutil::read_file;
using testutil::shell_quoted;

namespace fs = std::filesystem;

// Outcome of one run. status holds the exit code only when the process ended normally; it stays -1
// otherwise, a value no test expects, so a crash fails the status checks. out and err hold the
// redirected output files read back after the run.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Splits on '\n' with getline, so a final newline adds no empty last element and empty text gives
// an empty vector; the trace checks rely on this when they take lines.back() as the last real
// line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test gets its own folder under the gtest temp folder, named after the test and the process
// id, and every run happens inside it. Relative output paths such as trace.txt, out.wav or a
// frames folder therefore land there, where the checks read them back.
class HeadlessHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_headless_") + info->name() + "_" + std::to_string(::getpid()));
    // Clearing first means leftover files from an earlier run with the same name cannot satisfy
    // checks such as fs::exists or the frame file count.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A failed test keeps its folder so its output, trace and frames can be inspected.
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs ironvalve in the test's folder with the generated data.
  RunResult run(const std::vector<std::string>& args, bool with_data = true) {
    // The command is one shell string, so every piece, including each argument, goes through
    // shell_quoted. Arguments with spaces or empty values, such as --keys "", reach the program as
    // single words.
    std::string command = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve");
    // Tests that pass their own --data, or that check option errors or --version, call with
    // with_data false.
    if (with_data) command += " --data " + shell_quoted(IRV_DATA_DIR);
    for (const std::string& a : args) command += " " + shell_quoted(a);
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    // cd makes relative paths resolve inside the test folder. Standard input comes from /dev/null,
    // so the program never reads the runner's terminal. Both output streams go to files that are
    // read after the process ends.
    command = "cd " + shell_quoted(dir_.string()) + " && " + command + " >" +
              shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    RunResult result;
    // std::system returns a wait status, and only a normal exit yields a meaningful WEXITSTATUS.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
  }

  // Virtual seconds of the first trace line with this tag and value, or -1.
  static double trace_time(const std::string& trace, const std::string& tag_and_value) {
    // Trace lines read "<seconds> <tag and value>", split at the first space, and the rest must
    // match exactly. For example, "1.623456 mode 13" asked for "mode 13" gives 1.623456. A missing
    // tag gives -1, so checks like EXPECT_GT(..., 0) also catch absence.
    for (const std::string& line : lines_of(trace)) {
      const size_t space = line.find(' ');
      if (space != std::string::npos && line.substr(space + 1) == tag_and_value) {
        return std::stod(line.substr(0, space));
      }
    }
    return -1;
  }

  fs::path dir_;
};

// Width and height from a PNG's IHDR chunk.
std::pair<int, int> png_size(const fs::path& path) {
  const std::string data = read_file(path);
  // Reads width and height as big-endian 32-bit values at bytes 16 and 20, right after the IHDR
  // tag at 12. Files shorter than 24 bytes, or without the PNG and IHDR marks, give {0, 0}, so the
  // size comparison fails instead of reading past the data.
  if (data.size() < 24 || data.compare(1, 3, "PNG") != 0 || data.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  // Each char is cast to uint8_t before shifting, so bytes of 0x80 and up do not sign-extend into
  // the higher bits.
  const auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(data[at]) << 24) | (static_cast<uint8_t>(data[at + 1]) << 16) |
           (static_cast<uint8_t>(data[at + 2]) << 8) | static_cast<uint8_t>(data[at + 3]);
  };
  return {be32(16), be32(20)};
}

TEST_F(HeadlessHostTest, EscOnTheSetupScreenLeavesWithItsLine) {
  const RunResult r = run({"--headless", "--keys", "@1.5 <Esc>"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Hey man, get lost..."), std::string::npos) << r.out;
  // The screen is printed trimmed: no trailing blanks, no blank rows at the end.
  for (const std::string& line : lines_of(r.out)) {
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
  }
  // Trimmed output is non-empty and never ends in an empty row, which would show as two newlines.
  EXPECT_FALSE(r.out.empty() || r.out.ends_with("\n\n"));
}

TEST_F(HeadlessHostTest, SpaceRunsIntoGraphicsAndTheHostEndsItThroughTheExitChain) {
  const RunResult r =
      run({"--headless", "--keys", "@1.5 <Space>", "--until", "4.9", "--trace", "trace.txt"});
  const std::string trace = read_file(dir_ / "trace.txt");
  EXPECT_EQ(r.status, 0) << r.err << trace;
  const double mode13 = trace_time(trace, "mode 13");
  // The Space key is scripted at 1.5 s, so the switch to graphics must come after it.
  EXPECT_GT(mode13, 1.5) << trace;
  EXPECT_GT(trace_time(trace, "mode 3"), 0) << trace;
  const std::vector<std::string> lines = lines_of(trace);
  ASSERT_GE(lines.size(), 2u);
  // The host's end comes at 4.9 s of virtual time, and the exit chain follows it.
  EXPECT_NEAR(trace_time(trace, "halt host"), 4.9, 0.001) << trace;
  EXPECT_TRUE(lines.back().ends_with(" exit 0")) << trace;
  // Every line: seconds with six decimals, then the tag.
  for (const std::string& line : lines) {
    const size_t dot = line.find('.');
    const size_t space = line.find(' ');
    // Six decimals put the space exactly seven characters after the dot. In "4.900000 halt host"
    // the dot is at 1 and the space at 8.
    EXPECT_TRUE(dot != std::string::npos && space == dot + 7) << line;
  }
}

TEST_F(HeadlessHostTest, FramesAreWrittenRawInTheirModesSize) {
  // Where does graphics start? The run is deterministic, so ask a first run.
  const RunResult probe =
      run({"--headless", "--keys", "@1.5 <Space>", "--until", "4.9", "--trace", "trace.txt"});
  ASSERT_EQ(probe.status, 0) << probe.err;
  const double mode13 = trace_time(read_file(dir_ / "trace.txt"), "mode 13");
  ASSERT_GT(mode13, 0);
  // The mode 13 time becomes a frame number at 70.086 per second, rounded up, plus two to land
  // clearly after the switch. For example, 1.6 s gives 112.14, then 113, then frame 115, and the
  // range is "115:116". This works only because identical arguments replay identically.
  const auto graphics_frame = static_cast<uint64_t>(std::ceil(mode13 * 70.086)) + 2;
  const std::string range =
      std::to_string(graphics_frame) + ":" + std::to_string(graphics_frame + 1);

  // Range "0:2" includes both ends, so exactly three text frames exist and frame 3 must not.
  const RunResult text =
      run({"--headless", "--until", "0.1", "--frames", "text", "--frame-range", "0:2"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* name : {"frame-000000.png", "frame-000001.png", "frame-000002.png"}) {
    EXPECT_EQ(png_size(dir_ / "text" / name), std::make_pair(720, 400)) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "text" / "frame-000003.png"));

  // The same keys and --until as the probe run put graphics_frame in mode 13 this time too.
  const RunResult graphics = run({"--headless", "--keys", "@1.5 <Space>", "--until", "4.9",
                                  "--frames", "graphics", "--frame-range", range});
  ASSERT_EQ(graphics.status, 0) << graphics.err;
  // %06llu pads to six digits, matching the text frame names such as frame-000000.png; 32 bytes
  // holds the name for any 64-bit number.
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png",
                static_cast<unsigned long long>(graphics_frame));
  EXPECT_EQ(png_size(dir_ / "graphics" / name), std::make_pair(320, 200)) << name;
  // Exactly two files show that only the requested range is written.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "graphics"), fs::directory_iterator{}), 2);
}

// Header fields of a PCM WAV file plus its samples, read as signed 16-bit values.
struct WavInfo {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0, data_bytes = 0;
  std::vector<int16_t> samples;
};

// Assumes the 44-byte canonical layout rather than walking chunks: format at 20, channels at 22,
// rate at 24, bits at 34, data size at 40, samples from 44. Short or non-RIFF/WAVE input gives an
// all-zero result with no samples, which fails the format checks.
WavInfo parse_wav(const std::string& data) {
  WavInfo w;
  if (data.size() < 44 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) {
    return w;
  }
  const auto le16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) |
                                 (static_cast<uint8_t>(data[at + 1]) << 8));
  };
  const auto le32 = [&](size_t at) {
    // The two 16-bit halves combine little-endian; the high half is widened before the 16-bit
    // shift.
    return le16(at) | (static_cast<uint32_t>(le16(at + 2)) << 16);
  };
  w.format = le16(20);
  w.channels = le16(22);
  w.rate = le32(24);
  w.bits = le16(34);
  w.data_bytes = le32(40);
  // A final odd byte cannot form a sample, so it is skipped.
  for (size_t at = 44; at + 1 < data.size(); at += 2)
    w.samples.push_back(static_cast<int16_t>(le16(at)));
  return w;
}

TEST_F(HeadlessHostTest, WavHoldsWhatTheSpeakersGetAt48kHzStereo) {
  const RunResult r =
      run({"--headless", "--keys", "@1.5 <Space>", "--until", "3", "--wav", "out.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const WavInfo w = parse_wav(read_file(dir_ / "out.wav"));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 48000u);
  EXPECT_EQ(w.bits, 16);
  // Each sample is two bytes, so this checks that the header's data size matches the bytes
  // actually written.
  EXPECT_EQ(w.data_bytes, w.samples.size() * 2);
  // Three seconds and the exit chain's moment.
  EXPECT_NEAR(static_cast<double>(w.samples.size()) / 2 / 48000, 3.0, 0.05);
  // Without sound chosen, the speakers stay silent.
  for (const int16_t s : w.samples) ASSERT_EQ(s, 0);
}

TEST_F(HeadlessHostTest, MusicReachesTheWav) {
  // The tune file is generated data, so its absence skips the test rather than failing it.
  if (!fs::exists(fs::path(IRV_DATA_DIR) / "irvsong.mod")) GTEST_SKIP() << "no tune generated";
  const RunResult r = run({"--headless", "--keys", "@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>",
                           "--until", "12", "--wav", "music.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const WavInfo w = parse_wav(read_file(dir_ / "music.wav"));
  int64_t energy = 0;
  // Left and right must match sample for sample. The break stops at the first mismatch to keep the
  // report to one failure. The summed absolute left-channel values show that something other than
  // silence was written.
  for (size_t i = 0; i + 1 < w.samples.size(); i += 2) {
    EXPECT_EQ(w.samples[i], w.samples[i + 1]) << "channels differ at " << i;
    if (w.samples[i] != w.samples[i + 1]) break;
    energy += std::abs(w.samples[i]);
  }
  EXPECT_GT(energy, 0);
}

// Without a script a headless run answers the setup screen with the Sound Blaster, as a
// recording does, whatever it writes; an empty script leaves it on the setup screen.
TEST_F(HeadlessHostTest, WithoutKeysTheSetupScreenIsAnsweredWithTheSoundBlaster) {
  // At 2.6 s the music has started and its information screen stands; the tune is heard
  // from about 5 s on.
  const struct {
    // what labels the case in the trace, args are the output options added to the run, and until
    // is passed to --until as written.
    const char* what;
    std::vector<std::string> args;
    const char* until;
  } outputs[] = {
      {"no output", {}, "2.6"},
      {"--wav", {"--wav", "out.wav"}, "6"},
      {"--frames", {"--frames", "frames", "--frame-range", "150:150"}, "2.6"},
      {"--trace", {"--trace", "trace.txt"}, "2.6"},
  };
  // Every output kind runs twice: once with no --keys at all and once with an empty script. Only
  // the absent script makes the host answer the setup screen.
  for (const auto& output : outputs) {
    for (const bool empty_script : {false, true}) {
      SCOPED_TRACE(std::string(output.what) + (empty_script ? " with --keys ''" : ""));
      std::vector<std::string> args = {"--headless", "--force", "--until", output.until};
      if (empty_script) args.insert(args.end(), {"--keys", ""});
      args.insert(args.end(), output.args.begin(), output.args.end());
      const RunResult r = run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.find("Please select a Soundcard:") != std::string::npos, empty_script)
          << r.out;
      // until is a const char*, so it is compared through std::string rather than by pointer. Only
      // the 2.6 s runs stop while the information screen stands; the 6 s WAV run is judged by its
      // sound instead.
      if (output.until == std::string("2.6")) {
        EXPECT_EQ(r.out.find("Speed: 6") != std::string::npos, !empty_script) << r.out;
      }
      if (output.what == std::string("--wav")) {
        const WavInfo w = parse_wav(read_file(dir_ / "out.wav"));
        // An ASSERT here returns from the whole test, skipping the remaining cases.
        ASSERT_FALSE(w.samples.empty());
        const bool sound =
            std::any_of(w.samples.begin(), w.samples.end(), [](int16_t v) { return v != 0; });
        EXPECT_EQ(sound, !empty_script);
      }
    }
  }
}

// ... and runs to the credits, ending the greetings itself.
TEST_F(HeadlessHostTest, WithoutKeysAHeadlessRunGoesToTheCredits) {
  const RunResult r = run({"--headless"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no run nobody types into
  EXPECT_NE(r.out.find("Look out for something from Ironvalve"), std::string::npos) << r.out;
}

// Every case must exit with 64, print a single line that names the bad part on standard error, and
// print nothing on standard output.
TEST_F(HeadlessHostTest, BadOptionsAndScriptsExitWith64AndOneLine) {
  const struct {
    std::vector<std::string> args;
    const char* message_part;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--headless", "--keys", "@1 <Nope>"}, "<Nope>"},
      {{"--headless", "--until"}, "--until"},
      {{"--headless", "--keys-file", "missing.txt"}, "missing.txt"},
      {{"--headless", "--keys-file", ".", "--until", "1"}, "folder"},
      {{"--headless", "--data", "no-such-folder"}, "no-such-folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // No --data is added, so the case with a missing data folder is the only --data on its command
    // line.
    const RunResult r = run(c.args, false);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    // Exactly one newline means exactly one line of message.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// A copy of the generated data in the test's folder, to break.
fs::path copy_of_data(const fs::path& dir) {
  // Copies the whole data folder recursively into the test folder, so one file can be removed or
  // truncated without touching the shared generated data.
  const fs::path data = dir / "data";
  fs::copy(IRV_DATA_DIR, data, fs::copy_options::recursive);
  return data;
}

TEST_F(HeadlessHostTest, ARunTimeErrorInGraphicsModeIsPrintedOnStandardError) {
  struct Case {
    const char* file;
    int size;  // -1: removed
    int code;
  };
  // One case removes pr1.Irv and expects exit code 2. The other truncates pr2.Pal to 700 bytes and
  // expects 100. The exit status equals the number in the message.
  for (const Case& c : {Case{"pr1.Irv", -1, 2}, Case{"pr2.Pal", 700, 100}}) {
    SCOPED_TRACE(c.file);
    const fs::path data = copy_of_data(dir_);
    if (c.size < 0) {
      fs::remove(data / c.file);
    } else {
      fs::resize_file(data / c.file, static_cast<uintmax_t>(c.size));
    }
    const RunResult r =
        run({"--headless", "--data", data.string(), "--keys", "@1.5 <Space>"}, false);
    EXPECT_EQ(r.status, c.code) << r.err;
    // The screen is in graphics mode: nothing to print on standard output; the line
    // goes to standard error.
    EXPECT_EQ(r.out, "");
    const std::string prefix = "Runtime error " + std::to_string(c.code) + " at ";
    // rfind(prefix, 0) == 0 means the message starts with the prefix.
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_EQ(r.err.size(), prefix.size() + 11) << r.err;  // "SSSS:OOOO." and a newline
    EXPECT_TRUE(r.err.ends_with(".\n")) << r.err;
    // Removing the copy means the next case copies a fresh, unbroken set of files.
    fs::remove_all(data);
  }
}

// The coprocessor check comes first: the message appears on the printed screen and on standard
// error, and the setup screen is never reached.
TEST_F(HeadlessHostTest, WithoutACoprocessorTheDemoStopsAtOnceWith255) {
  const RunResult r = run({"--headless", "--no-fpu", "--trace", "trace.txt"});
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_NE(r.out.find("Numeric co-processor required"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Setup"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "Numeric co-processor required\n");
  const std::string trace = read_file(dir_ / "trace.txt");
  EXPECT_NE(trace.find(" exit 255"), std::string::npos) << trace;
  // Nothing ran before the check: not even the start-up fade.
  EXPECT_LT(trace_time(trace, "exit 255"), 0.01) << trace;
}

TEST_F(HeadlessHostTest, ARunNobodyTypesIntoEndsAMinuteAfterItsLastKey) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    double end_s;  // virtual seconds of the end: -1 for none of the idle end
    const char* screen_part;
  };
  // Each expected end is the moment the program started waiting plus 60 s. The empty script waits
  // from about 0.9 s, giving 60.9. The prompt case's last scripted key is at 1.75 s (1.5 plus 0.05
  // per key for five more keys), giving 61.75.
  const Case cases[] = {
      // The setup screen waits for a key from about 0.9 s (after the start fade).
      {"an empty script", {"--keys", ""}, 60.9, "Please select a Soundcard:"},
      // The IRQ prompt waits from the last key, at 1.75 s.
      {"keys used up on a prompt", {"--keys", "@1.5 <Enter> $220<Enter>"}, 61.75, "IRQ"},
      // --until decides instead.
      {"until", {"--keys", "", "--until", "75"}, -1, "Please select a Soundcard:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--headless", "--force", "--trace", "trace.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string trace = read_file(dir_ / "trace.txt");
    const double halt = trace_time(trace, "halt host");
    // Whatever ends the run, the exit chain's "exit 0" line comes last in the trace.
    EXPECT_TRUE(lines_of(trace).back().ends_with(" exit 0")) << trace;
    EXPECT_NE(r.out.find(c.screen_part), std::string::npos) << r.out;
    // The idle end announces itself on standard error in one line; an --until end must not print
    // it.
    const bool said = r.err.find("waited only for a key for 60 s") != std::string::npos;
    if (c.end_s < 0) {
      EXPECT_FALSE(said) << r.err;
      EXPECT_NEAR(halt, 75.0, 0.001) << trace;
    } else {
      EXPECT_TRUE(said) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      // The ±0.1 s window allows for when the wait is detected relative to the expected start of
      // waiting.
      EXPECT_GT(halt, c.end_s - 0.1) << trace;
      EXPECT_LT(halt, c.end_s + 0.1) << trace;
    }
  }
}

TEST_F(HeadlessHostTest, TheGreetingsWithNoKeyLeftEndAMinuteAfterTheyBegin) {
  const RunResult r = run({"--headless", "--keys", "@1.5 <Space>", "--trace", "trace.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string trace = read_file(dir_ / "trace.txt");
  // "scene 25" marks the start of the greetings; the idle minute counts from there, since the only
  // key was used up at 1.5 s.
  const double greetings = trace_time(trace, "scene 25");
  ASSERT_GT(greetings, 0) << trace;
  EXPECT_NEAR(trace_time(trace, "halt host"), greetings + 60, 0.05) << trace;
  EXPECT_NE(r.err.find("waited only for a key"), std::string::npos) << r.err;
}

TEST_F(HeadlessHostTest, TheLastTextScreenIsColouredOnlyOnATerminalThatWantsColour) {
  // script(1) is needed to give the program a real terminal; without it the test is skipped, not
  // failed.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs script";
  struct Case {
    const char* environment;
    bool terminal;
    bool colour;
  };
  const Case cases[] = {
      {"TERM=xterm", true, true},
      {"TERM=xterm NO_COLOR=1", true, false},
      {"TERM=dumb", true, false},
      {"TERM=xterm", false, false},
  };
  const std::string binary = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + (c.terminal ? " on a terminal" : " to a file"));
    // env -u NO_COLOR drops any NO_COLOR inherited from the runner, so only the case's own
    // variables decide colour.
    const std::string run = "env -u NO_COLOR " + std::string(c.environment) + " " + binary +
                            " --headless --data " + shell_quoted(IRV_DATA_DIR) +
                            " --keys '@1.5 <Esc>'";
    const fs::path out = dir_ / "out.txt";
    // script(1) gives the program a terminal and copies what it wrote into the file.
    const std::string command = c.terminal
                                    ? "script -qec " + shell_quoted(run) + " " +
                                          shell_quoted(out.string()) + " >/dev/null </dev/null"
                                    : run + " >" + shell_quoted(out.string()) + " </dev/null";
    // A non-zero status fails here, before the text checks, so a program failure is not mistaken
    // for missing colour.
    ASSERT_EQ(std::system(("bash -c " + shell_quoted(command)).c_str()), 0);
    const std::string text = read_file(out);
    EXPECT_NE(text.find("Hey man, get lost..."), std::string::npos) << text;
    // "\x1b[0;38;2;" is the ANSI sequence that sets a 24-bit foreground colour; its presence means
    // the screen was printed in colour.
    EXPECT_EQ(text.find("\x1b[0;38;2;") != std::string::npos, c.colour) << text;
  }
}

// Neither option needs data, so both run without --data and must exit with 0.
TEST_F(HeadlessHostTest, VersionAndHelpPrintAndExitWithZero) {
  const RunResult version = run({"--version"}, false);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ironvalve ", 0), 0u) << version.out;
  const RunResult help = run({"--help"}, false);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Alt+Pause"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(".webm"), std::string::npos) << help.out;
}

}  // namespace
