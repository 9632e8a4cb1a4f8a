// How the programs' outputs end: promptly on a signal or a failing output (a full
// disk, ffmpeg gone), never half-written under the target's name, never over an
// existing file without --force or over an input, and with messages that quote names
// safely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/capture/output_file.h"
#include "host/capture/video_export.h"
#include "host/quoted_text.h"
#include "host/render_progress.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::ChildProcess;
using testutil::ChildSetup;
using testutil::read_file;

const std::string kIronvalve = std::string(IRV_BINARY_DIR) + "/ironvalve";
const std::string kIrvplay = std::string(IRV_BINARY_DIR) + "/irvplay";

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Files whose names say they are a temporary output, anywhere under dir.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
    if (entry.path().filename().string().find(".part-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

bool have_ffmpeg() {
  return host::ffmpeg_available() && std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// True when ffprobe reads a video stream from the file.
bool playable(const fs::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
      "-of csv=p=0 '" +
      file.string() + "' 2>/dev/null | grep -q .";
  return std::system(command.c_str()) == 0;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_out_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::vector<std::string> ironvalve(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {kIronvalve, "--data", IRV_DATA_DIR};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  std::string err() const { return read_file(dir_ / "stderr.txt"); }
  fs::path dir_;
};

// Ctrl+C from the terminal (SIGINT to the whole job, ffmpeg included) or SIGTERM to it,
// while the demo is being rendered to a video: the run ends within seconds with the
// signal's status, the video finished or gone, the sound never cut short.
TEST_F(OutputTest, SignalsEndAVideoRenderPromptly) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool no_display;
    int signal_number;
    int status;
    const char* video;
  } cases[] = {
      {"--video, SIGINT", {"--headless", "--video", "OUT.mp4"}, false, SIGINT, 130, "OUT.mp4"},
      {"--video, SIGTERM", {"--headless", "--video", "OUT.mp4"}, false, SIGTERM, 143, "OUT.mp4"},
      {"no display, SIGINT", {}, true, SIGINT, 130, "ironvalve.mp4"},
      {"no display, SIGTERM", {}, true, SIGTERM, 143, "ironvalve.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_text(dir_ / "OUT.wav", "kept");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--wav", "OUT.wav", "--force"});
    ChildSetup setup{.dir = dir_};
    if (c.no_display) setup.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    ChildProcess run(ironvalve(args), setup);
    ASSERT_TRUE(run.started());
    EXPECT_FALSE(run.wait_for(1000ms).has_value()) << err();
    const auto start = std::chrono::steady_clock::now();
    run.signal_group(c.signal_number);
    const std::optional<int> status = run.wait_for(5000ms);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal\n" << err();
    EXPECT_EQ(*status, c.status) << err();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const fs::path video = dir_ / c.video;
    EXPECT_TRUE(!fs::exists(video) || playable(video)) << video;
    // The sound is kept as it was, or replaced by the whole record of the run (which
    // ended through the program's exit chain), never cut short.
    const std::string wav = read_file(dir_ / "OUT.wav");
    if (wav != "kept") {
      ASSERT_GE(wav.size(), 44u);
      EXPECT_EQ(wav.substr(0, 4), "RIFF");
      uint32_t riff_bytes = 0;
      std::memcpy(&riff_bytes, wav.data() + 4, 4);
      EXPECT_EQ(riff_bytes + 8, wav.size());
    }
    // ffmpeg may take a moment to notice its input is gone.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// An output that cannot be written ends the run at once (the whole show would take
// minutes) with status 1 and a message, leaving neither the file nor a temporary one.
TEST_F(OutputTest, AFullDiskEndsTheRunAtOnce) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    size_t room_bytes;
    bool needs_ffmpeg;
    const char* names;  // in the message
  } cases[] = {
      {"video", {"--headless", "--video", "disk/OUT.mp4"}, 2 << 20, true, "ffmpeg"},
      {"WAV", {"--headless", "--wav", "disk/OUT.wav"}, 64 << 10, false, "OUT.wav"},
      {"frames", {"--headless", "--frames", "disk/frames"}, 1 << 10, false, "frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_ffmpeg && !have_ffmpeg()) continue;
    testutil::SmallDisk disk(dir_ / "disk", c.room_bytes);
    ChildProcess run(ironvalve(c.args), {.dir = dir_, .file_limit_bytes = disk.limit()});
    ASSERT_TRUE(run.started());
    const std::optional<int> status = run.wait_for(30000ms);
    ASSERT_TRUE(status.has_value()) << "ran on after its output failed\n" << err();
    EXPECT_EQ(*status, 1) << err();
    EXPECT_NE(err().find(c.names), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(dir_ / "disk/OUT.mp4"));
    EXPECT_FALSE(fs::exists(dir_ / "disk/OUT.wav"));
    EXPECT_FALSE(fs::exists(dir_ / "disk/OUT.txt"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// An existing file is replaced only with --force; without it the run is refused before
// it starts and the file is left as it was.
TEST_F(OutputTest, ExistingOutputsAreReplacedOnlyWithForce) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* existing;
    bool needs_ffmpeg;
  } cases[] = {
      {"WAV", {"--wav", "out.wav"}, "out.wav", false},
      {"trace", {"--trace", "out.txt"}, "out.txt", false},
      {"frames", {"--frames", "fr", "--frame-range", "3:5"}, "fr/frame-000003.png", false},
      {"video", {"--video", "out.mkv"}, "out.mkv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_ffmpeg && !have_ffmpeg()) continue;
    fs::create_directories((dir_ / c.existing).parent_path());
    write_text(dir_ / c.existing, "old");
    std::vector<std::string> args = {"--headless", "--until", "0.2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    {
      ChildProcess refused(ironvalve(args), {.dir = dir_});
      EXPECT_EQ(refused.wait_for(60000ms), std::optional<int>(1)) << err();
      EXPECT_NE(err().find("--force"), std::string::npos) << err();
      EXPECT_EQ(read_file(dir_ / c.existing), "old");
    }
    args.push_back("--force");
    ChildProcess forced(ironvalve(args), {.dir = dir_});
    EXPECT_EQ(forced.wait_for(60000ms), std::optional<int>(0)) << err();
    EXPECT_NE(read_file(dir_ / c.existing), "old");
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// Outputs that would overwrite an input are refused before anything is read: irvplay's
// module, and files of ironvalve's data folder.
TEST_F(OutputTest, OutputsOntoInputsAreRefused) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  for (const auto& entry : fs::directory_iterator(IRV_DATA_DIR)) {
    fs::create_symlink(entry.path(), data / entry.path().filename());
  }
  const fs::path module = dir_ / "song.mod";
  fs::copy_file(data / "irvsong.mod", module);
  const std::string module_bytes = read_file(module);
  ASSERT_FALSE(module_bytes.empty());
  const struct {
    const char* what;
    std::vector<std::string> args;
    fs::path untouched;
  } cases[] = {
      {"irvplay --wav onto its module",
       {kIrvplay, "song.mod", "--wav", "song.mod", "--force"},
       module},
      {"ironvalve --wav into the data folder",
       {kIronvalve, "--data", "data", "--headless", "--until", "0.2", "--wav", "data/x.wav",
        "--force"},
       data / "x.wav"},
      {"ironvalve --trace into the data folder",
       {kIronvalve, "--data", "data", "--headless", "--until", "0.2", "--trace", "data/t.txt"},
       data / "t.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess run(c.args, {.dir = dir_});
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(1)) << err();
    const std::string text = err();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_EQ(read_file(module), module_bytes);
  EXPECT_FALSE(fs::exists(data / "x.wav"));
  EXPECT_FALSE(fs::exists(data / "t.txt"));
}

TEST_F(OutputTest, IrvplayWavIsReplacedOnlyWithForceAndNotOnAFullDisk) {
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  write_text(dir_ / "out.wav", "old");
  {
    ChildProcess refused({kIrvplay, "song.mod", "--wav", "out.wav", "--seconds", "1"},
                         {.dir = dir_});
    EXPECT_EQ(refused.wait_for(60000ms), std::optional<int>(1)) << err();
    EXPECT_NE(err().find("--force"), std::string::npos) << err();
    EXPECT_EQ(read_file(dir_ / "out.wav"), "old");
  }
  {
    ChildProcess forced({kIrvplay, "song.mod", "--wav", "out.wav", "--seconds", "1", "--force"},
                        {.dir = dir_});
    EXPECT_EQ(forced.wait_for(60000ms), std::optional<int>(0)) << err();
    EXPECT_EQ(read_file(dir_ / "out.wav").substr(0, 4), "RIFF");
  }
  testutil::SmallDisk disk(dir_ / "disk", 8 << 10);
  ChildProcess full({kIrvplay, "song.mod", "--wav", "disk/out.wav", "--seconds", "5"},
                    {.dir = dir_, .file_limit_bytes = disk.limit()});
  EXPECT_EQ(full.wait_for(60000ms), std::optional<int>(1)) << err();
  EXPECT_FALSE(fs::exists(dir_ / "disk/out.wav"));
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
}

// Without a display the demo goes to ironvalve.mp4, or the first free
// ironvalve-N.mp4: an earlier video is never replaced.
TEST_F(OutputTest, NoDisplayFallbackPicksAFreeName) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  write_text(dir_ / "ironvalve.mp4", "earlier");
  ChildProcess run(ironvalve({"--until", "1"}),
                   {.dir = dir_, .unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_EQ(run.wait_for(120000ms), std::optional<int>(0)) << err();
  EXPECT_EQ(read_file(dir_ / "ironvalve.mp4"), "earlier");
  EXPECT_TRUE(playable(dir_ / "ironvalve-2.mp4")) << err();
  EXPECT_NE(err().find("ironvalve-2.mp4"), std::string::npos) << err();
}

// Without an audio device, irvplay's one line is all: the audio library's back ends
// print their own diagnostics (ALSA: "cannot find card") unless kept quiet.
TEST_F(OutputTest, NoAudioDeviceIsOneLine) {
  if (std::system("test -e /dev/snd/controlC0") == 0) GTEST_SKIP() << "a sound card exists";
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  ChildProcess run({kIrvplay, "song.mod", "--seconds", "1"},
                   {.dir = dir_, .set_env = {"SDL_AUDIODRIVER=alsa"}});
  EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(1)) << err();
  const std::string text = err();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.rfind("irvplay: cannot play to the speakers", 0), 0u) << text;
}

TEST(QuotedText, EscapesWhatCouldUpsetATerminal) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"song.mod", "'song.mod'"},
      {"caf\xc3\xa9 \xe2\x99\xaa", "'caf\xc3\xa9 \xe2\x99\xaa'"},  // UTF-8 stays
      {"a\x1b[31mred", "'a\\x1b[31mred'"},
      {std::string("nul\0after", 9), "'nul\\x00after'"},
      {"bad\xff\xc3(", "'bad\\xff\\xc3('"},
      {"line\nnext\ttab\\", "'line\\nnext\\ttab\\\\'"},
      {"\x7f\xc2\x9b", "'\\x7f\\xc2\\x9b'"},  // DEL and the C1 CSI
  };
  for (const auto& c : cases) EXPECT_EQ(host::quoted_text(c.in), c.out) << c.out;
}

// File names in messages cannot drive the terminal: an escape sequence or invalid
// UTF-8 in a name is shown escaped.
TEST_F(OutputTest, MessagesQuoteNamesSafely) {
  const std::string name = "x\x1b]0;title\x07\xff.mod";
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"irvplay, missing module", {kIrvplay, name, "--wav", "out.wav"}},
      {"ironvalve, missing data folder", {kIronvalve, "--data", name, "--headless"}},
      {"irvplay, unknown option", {kIrvplay, "--" + name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess run(c.args, {.dir = dir_});
    ASSERT_TRUE(run.wait_for(60000ms).has_value());
    const std::string text = err();
    EXPECT_NE(text.find("x\\x1b]0;title\\x07\\xff.mod"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
}

namespace progress_tests {

TEST(RenderProgress, LineShowsDoneExpectedWallAndSpeedWithinTheWidth) {
  const struct {
    pc::time_ns done_ns, expected_ns;
    double wall_s;
    int columns;
    std::string has;
  } cases[] = {
      {30'000'000'000, 120'000'000'000, 15.0, 80, "0:30 / 2:00  wall 0:15  2.0x"},
      {60'000'000'000, 120'000'000'000, 30.0, 80, "[####################....................]"},
      {130'000'000'000, 120'000'000'000, 60.0, 80, "[########################################]"},
      {5'000'000'000, 0, 10.0, 80, "0:05  wall 0:10  0.5x"},
      {3'725'000'000'000, 4'000'000'000'000, 100.0, 80, "1:02:05 / 1:06:40"},
      {30'000'000'000, 120'000'000'000, 15.0, 30, "0:30 / 2:00"},
  };
  for (const auto& c : cases) {
    const std::string line =
        host::render_progress_line(c.done_ns, c.expected_ns, c.wall_s, c.columns);
    EXPECT_NE(line.find(c.has), std::string::npos) << line;
    EXPECT_LT(line.size(), static_cast<size_t>(c.columns)) << line;
  }
}

// The bar goes to standard error only when that is a terminal.
TEST(RenderProgress, ShownOnATerminalOnly) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("irv_progress_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string args = "--data '" + std::string(IRV_DATA_DIR) +
                           "' --headless --until 3 --video '" + (dir / "a.mkv").string() + "'";
  // A terminal through script(1), when it is there.
  if (std::system("script --version >/dev/null 2>&1") == 0) {
    const std::string command = "script -qec \"'" + kIronvalve + "' " + args + "\" /dev/null > '" +
                                (dir / "tty.txt").string() + "' 2>&1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string tty = read_file(dir / "tty.txt");
    EXPECT_NE(tty.find("wall "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" / 0:03"), std::string::npos) << tty;
  }
  fs::remove(dir / "a.mkv");
  const std::string plain = "'" + kIronvalve + "' " + args + " 2>'" + (dir / "err.txt").string() +
                            "' >/dev/null </dev/null";
  EXPECT_EQ(std::system(plain.c_str()), 0);
  EXPECT_EQ(read_file(dir / "err.txt"), "");
  fs::remove_all(dir);
}

}  // namespace progress_tests

}  // namespace
