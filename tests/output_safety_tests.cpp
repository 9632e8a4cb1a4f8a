// How the programs' outputs end: promptly on a signal or a failing output (a full
// disk, ffmpeg gone, a reader gone from a pipe), never half-written under the target's
// name, never over an existing file without --force (not even one another run made
// meanwhile) or over an input, never over anything after a stop signal; streams
// (/dev/null, FIFOs, standard output) written in place; and messages that quote names
// and text safely.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
using testutil::FifoReader;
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

// The Sound Blaster answers of the setup screen.
const std::string kSbKeys = "@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>";

bool is_char_device(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// Waits up to `limit` for a temporary output file to appear under dir. A video's comes
// only once ffmpeg has its first frames, which takes seconds in a sanitizer build.
bool wait_for_leftover(const fs::path& dir, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (leftovers(dir).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A folder nothing can be written into: a read-only file system where this process may
// mount one (as root, whom permissions do not stop), else a folder without write
// permission. usable() is false where neither holds.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_);
    if (::geteuid() == 0) {
      mounted_ =
          std::system(("mount -t tmpfs -o ro,size=64k tmpfs '" + dir_.string() + "' 2>/dev/null")
                          .c_str()) == 0;
      usable_ = mounted_;
    } else {
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
      usable_ = true;
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) std::system(("umount '" + dir_.string() + "' 2>/dev/null").c_str());
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, error);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool usable() const { return usable_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
  bool usable_ = false;
};

// The little-endian 32-bit number at `at`.
uint32_t le32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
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
    // A run stopped by a signal replaces nothing, even with --force.
    EXPECT_EQ(read_file(dir_ / "OUT.wav"), "kept");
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
    // Long before the show's end, even in a sanitizer build; a run that went on to the
    // end would end with status 0.
    const std::optional<int> status = run.wait_for(60000ms);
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

// Streams are written in place, without --force, and are never removed or replaced:
// /dev/null, a FIFO another program reads, standard output. A WAV on a stream has the
// header streams use (sizes "to the end"); on standard output redirected to a file it
// gets its sizes, and the text screen keeps out of it.
TEST_F(OutputTest, StreamsAreWrittenInPlaceWithoutForce) {
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool fifo;                // read the FIFO meanwhile
    const char* fifo_starts;  // what the reader gets first
  } cases[] = {
      {"ironvalve --wav /dev/null",
       {kIronvalve, "--data", IRV_DATA_DIR, "--headless", "--until", "1", "--wav", "/dev/null"},
       false,
       ""},
      {"ironvalve --trace /dev/null",
       {kIronvalve, "--data", IRV_DATA_DIR, "--headless", "--until", "3", "--trace", "/dev/null"},
       false,
       ""},
      {"irvplay --wav /dev/null",
       {kIrvplay, "song.mod", "--wav", "/dev/null", "--seconds", "1"},
       false,
       ""},
      {"ironvalve --wav FIFO",
       {kIronvalve, "--data", IRV_DATA_DIR, "--headless", "--until", "1", "--wav", "fifo"},
       true,
       "RIFF\xff\xff\xff\xffWAVE"},
      {"ironvalve --trace FIFO",
       {kIronvalve, "--data", IRV_DATA_DIR, "--headless", "--until", "3", "--trace", "fifo"},
       true,
       "0.915205 mode 3\n"},
      {"irvplay --wav FIFO",
       {kIrvplay, "song.mod", "--wav", "fifo", "--seconds", "1"},
       true,
       "RIFF\xff\xff\xff\xffWAVE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FifoReader> reader;
    if (c.fifo) reader.emplace(dir_ / "fifo");
    ChildProcess run(c.args, {.dir = dir_});
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(0)) << err();
    if (reader) {
      const std::string got = reader->take();
      EXPECT_EQ(got.substr(0, std::strlen(c.fifo_starts)), c.fifo_starts);
    }
    EXPECT_TRUE(is_char_device("/dev/null"));
    EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
  // Standard output redirected to a file: the WAV alone, with its sizes.
  ChildProcess to_stdout(ironvalve({"--headless", "--until", "1", "--wav", "/dev/stdout"}),
                         {.dir = dir_});
  EXPECT_EQ(to_stdout.wait_for(60000ms), std::optional<int>(0)) << err();
  const std::string wav = read_file(dir_ / "stdout.txt");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32_at(wav, 4) + 8, wav.size());
  EXPECT_EQ(le32_at(wav, 40) + 44, wav.size());
}

// An output that cannot be written is said in one line with status 1, before any
// rendering where it is known at start (a folder, even with --force; a read-only
// folder), at the write that failed otherwise (/dev/full, standard output on
// /dev/full). Nothing is left behind.
TEST_F(OutputTest, UnwritableOutputsFailInOneLine) {
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  fs::create_directories(dir_ / "adir");
  ReadOnlyFolder read_only(dir_ / "ro");
  const auto demo = [&](std::vector<std::string> args) {
    std::vector<std::string> all = {kIronvalve, "--data", IRV_DATA_DIR, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* message;  // part of the one line, or "" when standard error is the output
    std::string stdout_path, stderr_path;
    bool needs_read_only;
  } cases[] = {
      {"ironvalve --wav /dev/full", demo({"--until", "5", "--wav", "/dev/full"}), "No space left"},
      {"irvplay --wav /dev/full",
       {kIrvplay, "song.mod", "--wav", "/dev/full", "--seconds", "5"},
       "/dev/full"},
      {"ironvalve --wav into a folder", demo({"--until", "300", "--wav", "adir", "--force"}),
       "is a folder"},
      {"irvplay --wav into a folder",
       {kIrvplay, "song.mod", "--wav", "adir", "--force", "--seconds", "3000"},
       "is a folder"},
      {"ironvalve --trace in a read-only folder", demo({"--until", "300", "--trace", "ro/t.txt"}),
       "ro/t.txt", "", "", true},
      {"irvplay --wav in a read-only folder",
       {kIrvplay, "song.mod", "--wav", "ro/x.wav", "--seconds", "1"},
       "ro/x.wav",
       "",
       "",
       true},
      {"ironvalve, standard output on /dev/full", demo({"--keys", "@1.5 <Esc>", "--wav", "w.wav"}),
       "standard output", "/dev/full"},
      {"ironvalve --trace -, standard error on /dev/full",
       demo({"--keys", kSbKeys, "--until", "300", "--trace", "-", "--wav", "w.wav"}), "", "",
       "/dev/full"},
      {"irvplay --trace-rows, standard output on /dev/full",
       {kIrvplay, "song.mod", "--trace-rows", "--wav", "/dev/null", "--seconds", "2"},
       "standard output",
       "/dev/full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_read_only && !read_only.usable()) continue;
    const auto start = std::chrono::steady_clock::now();
    ChildProcess run(c.args,
                     {.dir = dir_, .stdout_path = c.stdout_path, .stderr_path = c.stderr_path});
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(1)) << err();
    // None of these renders its whole length first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    if (*c.message != '\0') {
      const std::string text = err();
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(dir_ / "w.wav"));
    EXPECT_TRUE(fs::is_empty(dir_ / "adir"));
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
    EXPECT_TRUE(is_char_device("/dev/full"));
  }
}

// Two outputs of one run into the same file, however it is spelt or linked, are a
// usage error before anything is written.
TEST_F(OutputTest, TwoOutputsIntoOneFileAreAUsageError) {
  fs::create_directories(dir_ / "sub");
  write_text(dir_ / "old.x", "old");
  fs::create_symlink("old.x", dir_ / "link.x");
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"one name", {"--trace", "same.x", "--wav", "same.x"}},
      {"spelt two ways", {"--trace", "./same.x", "--wav", "sub/../same.x"}},
      {"a link to a file", {"--trace", "link.x", "--wav", "old.x", "--force"}},
      {"standard error twice", {"--trace", "-", "--wav", "/dev/stderr"}},
      {"a video and a WAV", {"--video", "same.x", "--wav", "same.x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--headless", "--until", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess run(ironvalve(args), {.dir = dir_});
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(64)) << err();
    const std::string text = err();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("the same file"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir_ / "same.x"));
    EXPECT_EQ(read_file(dir_ / "old.x"), "old");
  }
}

// Two runs writing the same new name at once: the one that finishes later finds the
// other's file there and keeps it (status 1, one line), unless --force lets it replace
// it. Run A is held between its start and its end by a trace FIFO nobody reads yet,
// while run B starts and finishes.
TEST_F(OutputTest, OverlappingRunsKeepTheFileTheOtherFinished) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "A with --force" : "A without --force");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(::mkfifo((dir_ / "trace.fifo").c_str(), 0600), 0);
    std::vector<std::string> a_args = {"--headless", "--until", "1",         "--wav",
                                       "same.wav",   "--trace", "trace.fifo"};
    if (force) a_args.push_back("--force");
    ChildProcess a(ironvalve(a_args), {.dir = dir_, .stderr_path = (dir_ / "a.txt").string()});
    const bool a_writing = wait_for_leftover(dir_, 60000ms);
    EXPECT_TRUE(a_writing) << "A made no temporary file";
    ChildProcess b(ironvalve({"--headless", "--until", "0.5", "--wav", "same.wav"}),
                   {.dir = dir_, .stderr_path = (dir_ / "b.txt").string()});
    EXPECT_EQ(b.wait_for(60000ms), std::optional<int>(0)) << read_file(dir_ / "b.txt");
    const std::string b_wav = read_file(dir_ / "same.wav");
    ASSERT_GT(b_wav.size(), 44u);
    FifoReader reader(dir_ / "trace.fifo");
    const std::optional<int> a_status = a.wait_for(60000ms);
    reader.take();
    const std::string a_err = read_file(dir_ / "a.txt");
    if (force) {
      EXPECT_EQ(a_status, std::optional<int>(0)) << a_err;
      EXPECT_GT(read_file(dir_ / "same.wav").size(), b_wav.size());  // A ran twice as long
    } else {
      EXPECT_EQ(a_status, std::optional<int>(1)) << a_err;
      EXPECT_EQ(std::count(a_err.begin(), a_err.end(), '\n'), 1) << a_err;
      EXPECT_NE(a_err.find("same.wav"), std::string::npos) << a_err;
      EXPECT_EQ(read_file(dir_ / "same.wav"), b_wav);
    }
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// A run ended by a signal never replaces an existing file, even with --force: the file
// is as it was, no temporary file is left, and the status is the signal's.
TEST_F(OutputTest, ASignalNeverReplacesAnExistingFile) {
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  const std::vector<std::string> long_run = {"--headless", "--keys", kSbKeys + " @200 <Esc>",
                                             "--until", "1000"};
  const auto demo = [&](std::vector<std::string> args) {
    std::vector<std::string> all = ironvalve(long_run);
    all.insert(all.end(), args.begin(), args.end());
    return all;
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* kept;
    bool temp_first;  // wait for the temporary file before the signal
    bool needs_ffmpeg;
  } cases[] = {
      {"ironvalve --wav", demo({"--wav", "keep.wav", "--force"}), "keep.wav", true, false},
      {"ironvalve --trace", demo({"--trace", "keep.txt", "--force"}), "keep.txt", true, false},
      {"ironvalve --video", demo({"--video", "keep.mkv", "--force"}), "keep.mkv", true, true},
      {"irvplay --wav",
       {kIrvplay, "song.mod", "--wav", "keep.wav", "--force", "--loop", "inf", "--seconds", "3000"},
       "keep.wav",
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_ffmpeg && !have_ffmpeg()) continue;
    write_text(dir_ / c.kept, "old");
    ChildProcess run(c.args, {.dir = dir_});
    if (c.temp_first) {
      EXPECT_TRUE(wait_for_leftover(dir_, 60000ms)) << err();
    }
    std::this_thread::sleep_for(400ms);
    run.signal_group(SIGINT);
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(130)) << err();
    EXPECT_EQ(read_file(dir_ / c.kept), "old");
    std::this_thread::sleep_for(300ms);  // ffmpeg, in its own group, may take a moment
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// A reader gone from a pipe the run writes to (the trace on standard error, the text
// screen on standard output) ends the run as SIGPIPE does (status 141), with no
// temporary file left and no output given its name.
TEST_F(OutputTest, AClosedPipeEndsTheRunCleanly) {
  // Each stream goes into a pipe whose reader is gone before the run starts, as
  // `| head -2` leaves it once head has its lines.
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool stdout_gone;
    bool stderr_gone;
  } cases[] = {
      {"--trace - into a closed pipe",
       ironvalve({"--headless", "--keys", kSbKeys + " @200 <Esc>", "--until", "100", "--trace", "-",
                  "--wav", "w.wav"}),
       false, true},
      {"the text screen into a closed pipe",
       ironvalve({"--headless", "--keys", "@1.5 <Esc>", "--wav", "w.wav"}), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess run(
        c.args,
        {.dir = dir_, .stdout_reader_gone = c.stdout_gone, .stderr_reader_gone = c.stderr_gone});
    EXPECT_EQ(run.wait_for(60s), std::optional<int>(141));
    EXPECT_FALSE(fs::exists(dir_ / "w.wav"));
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
}

// A WAV file's sizes are 32-bit: a render known at start to pass 4 GiB is refused then,
// in one line, rather than written with sizes cut short.
TEST_F(OutputTest, WavsPastFourGibAreRefusedAtStart) {
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"ironvalve", ironvalve({"--headless", "--until", "30000", "--wav", "big.wav"})},
      {"irvplay",
       {kIrvplay, "song.mod", "--device", "gus", "--loop", "inf", "--seconds", "30000", "--wav",
        "big.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess run(c.args, {.dir = dir_});
    EXPECT_EQ(run.wait_for(20000ms), std::optional<int>(1)) << err();
    const std::string text = err();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("4 GiB"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir_ / "big.wav"));
    EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  }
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

// Without an audio device, each program's one line is all: the audio library's back
// ends print their own diagnostics (ALSA: "cannot find card") unless kept quiet.
TEST_F(OutputTest, NoAudioDeviceIsOneLine) {
  if (std::system("test -e /dev/snd/controlC0") == 0) GTEST_SKIP() << "a sound card exists";
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / "song.mod");
  const struct {
    std::vector<std::string> args;
    std::optional<int> status;
    const char* line;
  } cases[] = {
      {{kIrvplay, "song.mod", "--seconds", "1"}, 1, "irvplay: cannot play to the speakers"},
#ifdef IRV_WINDOW
      // The window on SDL's dummy video driver, paced by the wall clock.
      {ironvalve({"--keys", "@1.5 <Esc>"}), 0, "ironvalve: no sound ("},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    ChildProcess run(c.args,
                     {.dir = dir_, .set_env = {"SDL_AUDIODRIVER=alsa", "SDL_VIDEODRIVER=dummy"}});
    EXPECT_EQ(run.wait_for(60000ms), c.status) << err();
    const std::string text = err();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
  }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(host::quoted_text(c.in), c.out) << c.out;
  }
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

// Every message that shows what the user gave (a key script, an option's value, a file
// name, a key file's text) shows control characters, invalid UTF-8 and NUL as escapes:
// nothing reaches the terminal raw, and a NUL does not cut the line short.
TEST_F(OutputTest, MessagesEscapeEveryByteTheUserGave) {
  const std::string odd_name = "x\x1b[2J\xff.mod";
  fs::copy_file(fs::path(IRV_DATA_DIR) / "irvsong.mod", dir_ / odd_name);  // 22 orders
  write_text(dir_ / "nul.keys", std::string("@1 ab\0cd<Esc>", 13));
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {"--keys with an escape sequence in a key name",
       ironvalve({"--headless", "--keys", "<\x1b]0;T\x07>"}), "<\\x1b]0;T\\x07>"},
      {"--keys with bytes that are not UTF-8", ironvalve({"--headless", "--keys", "\xff\xfe"}),
       "'\\xff\\xfe'"},
      {"--sb-port", ironvalve({"--headless", "--sb-port", "\x1b[2J"}), "'\\x1b[2J'"},
      {"--frame-range", ironvalve({"--headless", "--frames", "f", "--frame-range", "\x1b[1:2"}),
       "\\x1b[1"},
      {"a NUL in a key file", ironvalve({"--headless", "--keys-file", "nul.keys"}),
       "'\\x00' in key script"},
      {"irvplay --loop",
       {kIrvplay, odd_name, "--loop", "\x1b[2J", "--wav", "out.wav"},
       "'\\x1b[2J'"},
      {"irvplay --seconds",
       {kIrvplay, odd_name, "--seconds", "\x07", "--wav", "out.wav"},
       "'\\x07'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess run(c.args, {.dir = dir_});
    EXPECT_EQ(run.wait_for(60000ms), std::optional<int>(64)) << err();
    const std::string text = err();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    for (const char raw : {'\x1b', '\x07', '\xff', '\xfe', '\0'}) {
      SCOPED_TRACE(testing::Message()
                   << "byte " << std::hex << int(static_cast<unsigned char>(raw)));
      EXPECT_EQ(text.find(raw), std::string::npos) << text;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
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
    SCOPED_TRACE(c.has);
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
