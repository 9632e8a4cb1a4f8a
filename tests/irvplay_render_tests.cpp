// irvplay's WAV renders as processes: how they end on a signal, a reader that goes
// away, a full disk, standard output that cannot be written and a temporary folder
// that cannot be made, always at once, with one line and no file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "module_builder.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::ChildProcess;
using testutil::ChildSetup;
using testutil::read_file;

const std::string kIrvplay = std::string(IRV_BINARY_DIR) + "/irvplay";

// A stop signal ends a render well within this (it takes tens of milliseconds; the
// margin is for a loaded machine).
constexpr auto kPromptly = 750ms;

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Everything under dir, as paths relative to it.
std::vector<std::string> contents(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
    found.push_back(fs::relative(entry.path(), dir).string());
  }
  return found;
}

// The time of the last row traced ("SECONDS row ORDER PATTERN ROW" lines), -1 for none.
double last_row_seconds(const std::string& trace) {
  std::istringstream lines(trace);
  double last = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" row ") != std::string::npos) last = std::stod(line);
  }
  return last;
}

// The read end of a FIFO the child writes its standard output into. Opened without
// waiting, before the child opens its end.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) : path_(path) {
    ::mkfifo(path.c_str(), 0600);
    // Not inherited by the child: a read end of its own would keep its writes going.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~FifoReader() { close(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Reads what comes until `want` bytes have come in all or `limit` has passed.
  size_t read_until(size_t want, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[65536];
    while (total_ < want && std::chrono::steady_clock::now() < deadline) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        total_ += static_cast<size_t>(got);
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return total_;
  }
  // The reader goes away: the next write of the child fails.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // What the pipe holds at most.
  size_t capacity() const { return static_cast<size_t>(::fcntl(fd_, F_GETPIPE_SZ)); }

 private:
  fs::path path_;
  int fd_ = -1;
  size_t total_ = 0;
};

class IrvplayRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_render_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(tmp());
    write_bytes(dir_ / "song.mod", modtest::ConstantSong().Bytes());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // The child's TMPDIR.
  fs::path tmp() const { return dir_ / "tmp"; }
  std::vector<std::string> irvplay(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {kIrvplay, "song.mod"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  ChildSetup setup() const { return {.dir = dir_, .set_env = {"TMPDIR=" + tmp().string()}}; }
  std::string out() const { return read_file(dir_ / "stdout.txt"); }
  std::string err() const { return read_file(dir_ / "stderr.txt"); }
  // Nothing left of the run but its standard output and error (and the song, and
  // whatever the test made before it).
  std::vector<std::string> left(const std::vector<std::string>& made = {}) const {
    std::vector<std::string> found;
    for (const std::string& name : contents(dir_)) {
      if (name == "stdout.txt" || name == "stderr.txt" || name == "song.mod" || name == "tmp") {
        continue;
      }
      if (std::find(made.begin(), made.end(), name) == made.end()) found.push_back(name);
    }
    return found;
  }
  // Removes what a case left, so that the next starts as the first did.
  void clear(const std::vector<std::string>& keep = {}) const {
    for (const std::string& name : left(keep)) fs::remove_all(dir_ / name);
    fs::remove_all(tmp());
    fs::create_directories(tmp());
  }
  fs::path dir_;
};

// Ctrl+C or SIGTERM during a long render ends it at once with 128 + N, for each device,
// to a file or to standard output: no file, no temporary file, and for standard
// output not a byte of the WAV.
TEST_F(IrvplayRenderTest, SignalsEndEveryRenderAtOnce) {
  const struct {
    const char* device;
    const char* wav;
    int signal_number;
  } cases[] = {
      {"sb", "out.wav", SIGINT}, {"sb", "-", SIGTERM},       {"dac", "out.wav", SIGTERM},
      {"dac", "-", SIGINT},      {"gus", "out.wav", SIGINT}, {"gus", "-", SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " to " + c.wav);
    clear();
    ChildProcess run(
        irvplay({"--device", c.device, "--loop", "inf", "--seconds", "20000", "--wav", c.wav}),
        setup());
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.wait_for(700ms).has_value()) << err();
    const auto signalled = std::chrono::steady_clock::now();
    run.signal_group(c.signal_number);
    const std::optional<int> status = run.wait_for(10s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(status.has_value()) << "still running 10 s after the signal";
    EXPECT_EQ(*status, 128 + c.signal_number) << err();
    EXPECT_LT(took, kPromptly);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), "");
    EXPECT_EQ(left(), std::vector<std::string>{});
    EXPECT_EQ(contents(tmp()), std::vector<std::string>{});
  }
}

// A signal while the finished WAV goes to a reader that has stopped reading: the run
// ends at once, and nothing more than the pipe already held reaches the reader.
TEST_F(IrvplayRenderTest, SignalWhileSendingToAStalledReader) {
  for (const char* device : {"sb", "gus"}) {
    SCOPED_TRACE(device);
    clear();
    FifoReader reader(dir_ / "out.fifo");
    ASSERT_TRUE(reader.is_open());
    ChildSetup with_fifo = setup();
    with_fifo.stdout_path = (dir_ / "out.fifo").string();
    ChildProcess run(irvplay({"--device", device, "--seconds", "600", "--wav", "-"}), with_fifo);
    ASSERT_TRUE(run.started());
    ASSERT_GE(reader.read_until(1000, 60s), 1000u) << err();
    // The pipe fills up and the sending waits for room.
    std::this_thread::sleep_for(300ms);
    const size_t before = reader.read_until(0, 0ms);
    const auto signalled = std::chrono::steady_clock::now();
    run.signal_group(SIGTERM);
    const std::optional<int> status = run.wait_for(10s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(status.has_value()) << "still running 10 s after the signal";
    EXPECT_EQ(*status, 128 + SIGTERM) << err();
    EXPECT_LT(took, kPromptly);
    EXPECT_LE(reader.read_until(SIZE_MAX, 200ms) - before, reader.capacity());
    EXPECT_EQ(contents(tmp()), std::vector<std::string>{});
  }
}

// `irvplay song.mod --wav - | head -c 1000`, and the rows traced into a pipe whose
// reader goes: the run ends as a filter in a pipeline does, with 128 + SIGPIPE and not
// a word, its temporary files removed and no WAV file kept.
TEST_F(IrvplayRenderTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  const struct {
    std::vector<std::string> args;
    size_t read_bytes;
  } cases[] = {
      {{"--wav", "-", "--seconds", "20"}, 1000},
      {{"--wav", "-", "--seconds", "20", "--device", "gus"}, 1000},
      {{"--wav", "out.wav", "--trace-rows", "--loop", "inf", "--seconds", "20000"}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    clear();
    FifoReader reader(dir_ / "out.fifo");
    ASSERT_TRUE(reader.is_open());
    ChildSetup with_fifo = setup();
    with_fifo.stdout_path = (dir_ / "out.fifo").string();
    ChildProcess run(irvplay(c.args), with_fifo);
    ASSERT_TRUE(run.started());
    ASSERT_GE(reader.read_until(c.read_bytes, 60s), c.read_bytes) << err();
    reader.close();
    const std::optional<int> status = run.wait_for(30s);
    ASSERT_TRUE(status.has_value()) << "still running 30 s after the reader went";
    EXPECT_EQ(*status, 128 + SIGPIPE) << err();
    EXPECT_EQ(err(), "");
    EXPECT_EQ(left({"out.fifo"}), std::vector<std::string>{});
    EXPECT_EQ(contents(tmp()), std::vector<std::string>{});
  }
}

// Standard output that cannot be written (a full disk: /dev/full) is reported and fails
// the run, whatever was written there; a long render ends at the failed write.
TEST_F(IrvplayRenderTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
  const std::vector<std::string> cases[] = {
      {"--wav", "out.wav", "--trace-rows", "--seconds", "5"},
      {"--wav", "out.wav", "--trace-rows", "--loop", "inf", "--seconds", "36000"},
      {"--wav", "-", "--seconds", "5"},
      {"--info"},
      {"--help"},
      {"--version"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    clear();
    ChildSetup to_full = setup();
    to_full.stdout_path = "/dev/full";
    ChildProcess run(irvplay(args), to_full);
    ASSERT_TRUE(run.started());
    // The long render takes minutes when it runs to its end.
    const std::optional<int> status = run.wait_for(30s);
    ASSERT_TRUE(status.has_value()) << "still running after 30 s";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(err(), "irvplay: cannot write to standard output (No space left on device)\n");
    EXPECT_EQ(left(), std::vector<std::string>{});
    EXPECT_EQ(contents(tmp()), std::vector<std::string>{});
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A full disk is reported at the write that failed, not after the whole render: the
// rows traced stop within seconds of the song's start, not at the hour.
TEST_F(IrvplayRenderTest, AFullDiskIsReportedAtTheWriteThatFailed) {
  const std::vector<std::string> cases[] = {
      {"--device", "dac", "--rate", "65535"},
      {"--device", "gus"},
  };
  for (const auto& device : cases) {
    SCOPED_TRACE(testing::PrintToString(device));
    clear();
    testutil::SmallDisk disk(dir_ / "disk", 64 << 10);
    ChildSetup small = setup();
    small.file_limit_bytes = disk.limit();
    std::vector<std::string> args = {"--loop", "inf",          "--seconds",   "3600",
                                     "--wav",  "disk/out.wav", "--trace-rows"};
    args.insert(args.end(), device.begin(), device.end());
    ChildProcess run(irvplay(args), small);
    ASSERT_EQ(run.wait_for(120s), std::optional<int>(1)) << err();
    // One line, naming the file and why (a full disk, or the size limit standing in).
    const std::string said = err();
    EXPECT_EQ(said.rfind("irvplay: cannot write WAV file 'disk/out.wav': ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_GT(last_row_seconds(out()), 0);
    EXPECT_LT(last_row_seconds(out()), 60);
    EXPECT_EQ(contents(dir_ / "disk"), std::vector<std::string>{});
  }
}

// A full temporary folder under `--wav -` is the temporary folder's failure, not
// standard output's; nothing reaches standard output.
TEST_F(IrvplayRenderTest, AFullTemporaryFolderIsNamed) {
  testutil::SmallDisk disk(tmp(), 64 << 10);
  ChildSetup small = setup();
  small.file_limit_bytes = disk.limit();
  for (const char* device : {"sb", "gus"}) {
    SCOPED_TRACE(device);
    ChildProcess run(irvplay({"--device", device, "--seconds", "600", "--wav", "-"}), small);
    ASSERT_EQ(run.wait_for(60s), std::optional<int>(1)) << err();
    const std::string said = err();
    EXPECT_EQ(said.rfind("irvplay: cannot write the WAV file for standard output in the "
                         "temporary folder '" +
                             tmp().string() + "/irvplay_",
                         0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(out(), "");
    EXPECT_EQ(contents(tmp()), std::vector<std::string>{});
  }
}

// A temporary folder that cannot be made (TMPDIR missing, or a file) is one line
// naming it, and status 1: for --wav -, and for a module cut short in its sample
// data, which plays from a padded copy, even with --info.
TEST_F(IrvplayRenderTest, TemporaryFolderProblemsAreOneLine) {
  std::vector<uint8_t> cut = modtest::ConstantSong().Bytes();
  cut.resize(cut.size() - 300);
  write_bytes(dir_ / "cut.mod", cut);
  std::ofstream(dir_ / "plain_file") << "not a folder";
  const struct {
    std::vector<std::string> args;
    const char* says;  // after "irvplay: "
  } commands[] = {
      {{"song.mod", "--wav", "-"}, "--wav -: cannot make a temporary folder in "},
      {{"cut.mod", "--wav", "-"},
       "'cut.mod': its copy padded with the 300 bytes of sample data "
       "it lacks cannot be made: cannot make a temporary folder in "},
      {{"cut.mod", "--wav", "cut.wav"},
       "'cut.mod': its copy padded with the 300 bytes of sample "
       "data it lacks cannot be made: cannot make a temporary "
       "folder in "},
      {{"cut.mod", "--info"},
       "'cut.mod': its copy padded with the 300 bytes of sample data it "
       "lacks cannot be made: cannot make a temporary folder in "},
  };
  const struct {
    std::string tmpdir;
    const char* reason;
  } folders[] = {
      {(dir_ / "missing").string(), "No such file or directory"},
      {(dir_ / "plain_file").string(), "Not a directory"},
  };
  for (const auto& folder : folders) {
    for (const auto& c : commands) {
      SCOPED_TRACE(folder.tmpdir + " " + testing::PrintToString(c.args));
      clear({"cut.mod", "plain_file"});
      std::vector<std::string> args = {kIrvplay};
      args.insert(args.end(), c.args.begin(), c.args.end());
      ChildProcess run(args, {.dir = dir_, .set_env = {"TMPDIR=" + folder.tmpdir}});
      ASSERT_EQ(run.wait_for(60s), std::optional<int>(1)) << err();
      EXPECT_EQ(err(), std::string("irvplay: ") + c.says + "'" + folder.tmpdir +
                           "' (TMPDIR): " + folder.reason + "\n");
      EXPECT_EQ(out(), "");
      EXPECT_EQ(left({"cut.mod", "plain_file"}), std::vector<std::string>{});
    }
  }
}

}  // namespace
