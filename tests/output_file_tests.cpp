// Output files: what a name leads to, streams written in place, the rename that keeps
// the "exists" rule (and its fallbacks), nothing taking its name after a stop signal,
// a reader gone from a pipe, and two outputs of one run into one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/output_file.h"
#include "host/capture/png_writer.h"
#include "host/capture/trace_sink.h"
#include "host/capture/wav_writer.h"
#include "host/stop_signals.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using host::NoReplaceMethod;
using host::OutputKind;
using testutil::FifoReader;
using testutil::read_file;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Files whose names say they are a temporary output, directly in dir.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".part-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

bool is_char_device(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// Runs `body` in a child process (signal handlers and dispositions stay there); its
// result is the child's exit status, or 128 + N when signal N ended it.
int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_output_file_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    host::use_no_replace_method(NoReplaceMethod::kRenameNoReplace);
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(OutputFileTest, TargetsAreToldApartByWhatTheirNameLeadsTo) {
  write_text(dir_ / "file.wav", "old");
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = at("sock");
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(dir_ / "file.wav", dir_ / "to_file");
  fs::create_symlink("/dev/null", dir_ / "to_null");
  fs::create_symlink(dir_ / "nowhere.wav", dir_ / "dangling");
  const struct {
    std::string path;
    OutputKind kind;
    bool name_taken;
    std::string resolved;  // "" for the path itself
  } cases[] = {
      {at("new.wav"), OutputKind::kNew, false, ""},
      {at("file.wav"), OutputKind::kFile, true, ""},
      {at("folder"), OutputKind::kFolder, true, ""},
      {"/dev/null", OutputKind::kStream, true, ""},
      {"/dev/full", OutputKind::kStream, true, ""},
      {at("fifo"), OutputKind::kStream, true, ""},
      {sock_path, OutputKind::kStream, true, ""},
      {at("to_null"), OutputKind::kStream, true, ""},
      // A link is followed: what it leads to takes the new file.
      {at("to_file"), OutputKind::kFile, true, at("file.wav")},
      {at("dangling"), OutputKind::kNew, true, at("nowhere.wav")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const host::OutputTarget t = host::output_target(c.path);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.name_taken, c.name_taken);
    if (c.kind != OutputKind::kStream) {
      EXPECT_EQ(t.resolved, c.resolved.empty() ? c.path : c.resolved);
    }
  }
  // This process's own standard output, whatever the test runner made it (a file, a pipe).
  const host::OutputTarget out = host::output_target("/dev/stdout");
  EXPECT_EQ(out.kind, OutputKind::kStream);
  EXPECT_EQ(out.standard_fd, 1);
  ::close(sock);
}

// A device or FIFO is written in place, needs no --force, and is never removed or
// replaced; a temporary file is never made for it.
TEST_F(OutputFileTest, StreamsAreWrittenInPlace) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  {
    host::OutputFile null;
    ASSERT_EQ(null.open("WAV file", "/dev/null", false), "");
    EXPECT_TRUE(null.in_place());
    EXPECT_TRUE(null.write("bytes", 5));
    EXPECT_EQ(null.close(), "");
    EXPECT_TRUE(is_char_device("/dev/null"));
  }
  {
    FifoReader reader(dir_ / "fifo");
    host::OutputFile fifo;
    ASSERT_EQ(fifo.open("trace file", at("fifo"), false), "");
    EXPECT_TRUE(fifo.in_place());
    EXPECT_FALSE(fifo.rewindable());
    EXPECT_TRUE(fifo.write("line\n", 5));
    EXPECT_EQ(fifo.close(), "");
    EXPECT_EQ(reader.take(), "line\n");
    EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);
  }
  {
    host::OutputFile full;
    ASSERT_EQ(full.open("WAV file", "/dev/full", false), "");
    std::vector<char> bytes(1 << 20, 'x');
    full.write(bytes.data(), bytes.size());
    const std::string error = full.close();
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_TRUE(is_char_device("/dev/full"));
  }
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
  EXPECT_EQ(leftovers("/dev"), std::vector<std::string>{});
}

// A new name is taken only if it is still free when the file is complete: a file that
// appeared meanwhile (another run's) is kept, unless the output may replace files. Each
// way of renaming without replacing keeps that promise.
TEST_F(OutputFileTest, TheRenameKeepsTheExistsRule) {
  for (const NoReplaceMethod method : {NoReplaceMethod::kRenameNoReplace, NoReplaceMethod::kLink,
                                       NoReplaceMethod::kCheckThenRename}) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(method)) + (replace ? " --force" : ""));
      host::use_no_replace_method(method);
      fs::remove(dir_ / "same.wav");
      host::OutputFile out;
      ASSERT_EQ(out.open("WAV file", at("same.wav"), replace), "");
      EXPECT_FALSE(out.in_place());
      out.write("ours", 4);
      write_text(dir_ / "same.wav", "theirs");
      const std::string error = out.close();
      if (replace) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_file(dir_ / "same.wav"), "ours");
      } else {
        EXPECT_NE(error.find("appeared while it was being written"), std::string::npos) << error;
        EXPECT_EQ(read_file(dir_ / "same.wav"), "theirs");
      }
      EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
      // While the name stays free, it is taken.
      fs::remove(dir_ / "free.wav");
      host::OutputFile free;
      ASSERT_EQ(free.open("WAV file", at("free.wav"), replace), "");
      free.write("ours", 4);
      EXPECT_EQ(free.close(), "");
      EXPECT_EQ(read_file(dir_ / "free.wav"), "ours");
    }
  }
}

// An output through a link replaces what the link leads to, never the link.
TEST_F(OutputFileTest, ALinkIsFollowed) {
  write_text(dir_ / "real.wav", "old");
  fs::create_symlink("real.wav", dir_ / "link.wav");
  host::OutputFile out;
  ASSERT_EQ(out.open("WAV file", at("link.wav"), true), "");
  out.write("new", 3);
  EXPECT_EQ(out.close(), "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.wav"));
  EXPECT_EQ(read_file(dir_ / "real.wav"), "new");
}

// After a stop signal no writer gives its file a name: an existing file stays as it was
// (even where the output may replace it), a new name stays free, and no temporary file
// is left.
TEST_F(OutputFileTest, NothingTakesItsNameAfterAStopSignal) {
  const struct {
    const char* what;
    std::function<bool(const std::string&)> write;  // true when the writer said it failed
  } writers[] = {
      {"WAV",
       [](const std::string& path) {
         host::WavWriter wav;
         if (!wav.open(path, 48000, 2, host::SampleWidth::k16Bit, true)) return false;
         wav.write(std::vector<int16_t>(960, 7));
         ::raise(SIGINT);
         return !wav.close();
       }},
      {"trace",
       [](const std::string& path) {
         host::TraceSink trace;
         if (!trace.open(path, true).empty()) return false;
         trace.write("1.000 scene 1");
         ::raise(SIGTERM);
         return !trace.close().empty();
       }},
      {"PNG",
       [](const std::string& path) {
         ::raise(SIGINT);
         return !host::write_png(path, 1, 1, {1, 2, 3}, true);
       }},
      {"a reader gone from a pipe",
       [](const std::string& path) {
         host::OutputFile out;
         if (!out.open("trace file", path, true).empty()) return false;
         out.write("x", 1);
         ::raise(SIGPIPE);
         return !out.close().empty();
       }},
  };
  for (const auto& w : writers) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(w.what) + (existing ? ", over a file" : ", a new name"));
      fs::remove(dir_ / "out");
      if (existing) write_text(dir_ / "out", "old");
      const int status = in_child([&] {
        host::install_stop_signals();
        return w.write(at("out")) && host::stop_signalled() ? 0 : 1;
      });
      EXPECT_EQ(status, 0);
      if (existing) {
        EXPECT_EQ(read_file(dir_ / "out"), "old");
      } else {
        EXPECT_FALSE(fs::exists(dir_ / "out"));
      }
      EXPECT_EQ(leftovers(dir_), std::vector<std::string>{});
    }
  }
}

// A reader gone from a pipe stops the run as SIGPIPE does, whether the signal comes
// (caught) or not (ignored, and the write says EPIPE), and the write fails.
TEST_F(OutputFileTest, AReaderGoneFromAPipeStopsTheRun) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE caught");
    const int status = in_child([&] {
      host::install_stop_signals();
      if (ignored) ::signal(SIGPIPE, SIG_IGN);
      host::OutputFile out;
      std::thread reader([&] { std::ifstream in(at("fifo")); });  // opens, reads nothing, goes
      const std::string opened = out.open("trace file", at("fifo"), false);
      reader.join();
      if (!opened.empty()) return 2;
      std::vector<char> bytes(1 << 20, 'x');
      const bool written = out.write(bytes.data(), bytes.size()) && std::fflush(out.file()) == 0;
      return !written && host::stop_signal_number() == SIGPIPE ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
  }
}

// What an output refuses at start: folders and block devices always, an existing file
// without --force, an input; never a stream for existing.
TEST_F(OutputFileTest, RefusalsAtStart) {
  write_text(dir_ / "old.wav", "old");
  write_text(dir_ / "song.mod", "mod");
  fs::create_directories(dir_ / "adir");
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  const struct {
    std::string target;
    bool force;
    const char* refusal;  // part of the message, or "" for none
  } cases[] = {
      {at("new.wav"), false, ""},
      {at("old.wav"), false, "exists (--force replaces it)"},
      {at("old.wav"), true, ""},
      {at("dangling"), false, "exists"},
      {at("adir"), false, "is a folder"},
      {at("adir"), true, "is a folder"},
      {at("song.mod"), true, "is also an input"},
      {"/dev/null", false, ""},
      {"/dev/full", false, ""},
      {at("fifo"), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + (c.force ? " --force" : ""));
    const std::string refusal =
        host::output_refusal("WAV file", c.target, c.force, {at("song.mod")});
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
  EXPECT_TRUE(is_char_device("/dev/null"));
}

// Two outputs of one run into one file, however it is spelt or linked, are found.
TEST_F(OutputFileTest, TwoOutputsIntoOneFileAreFound) {
  write_text(dir_ / "same.x", "old");
  fs::create_directories(dir_ / "sub");
  fs::create_symlink(dir_ / "same.x", dir_ / "link.x");
  fs::create_hard_link(dir_ / "same.x", dir_ / "hard.x");
  fs::create_directory_symlink(dir_ / "sub", dir_ / "subl");
  fs::create_directories(dir_ / "frames");
  const std::string d = dir_.string() + "/";
  const struct {
    const char* what;
    std::string trace, wav, frames;
    bool clash;
  } cases[] = {
      {"one name", d + "same.x", d + "same.x", "", true},
      {"spelt two ways", d + "same.x", d + "sub/../same.x", "", true},
      {"a new name spelt two ways", d + "new.x", d + "./new.x", "", true},
      {"through a linked folder", d + "sub/n.x", d + "subl/n.x", "", true},
      {"a link to it", d + "link.x", d + "same.x", "", true},
      {"a hard link", d + "hard.x", d + "same.x", "", true},
      {"standard error twice", "-", "/dev/stderr", "", true},
      {"/dev/null twice", "/dev/null", "/dev/null", "", true},
      {"a frame", "", d + "frames/frame-000003.png", d + "frames", true},
      {"two names", d + "same.x", d + "other.x", "", false},
      {"beside the frames", "", d + "frames/notes.png", d + "frames", false},
      {"one output", d + "same.x", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string clash =
        host::output_clash({{"--trace", c.trace, 2}, {"--wav", c.wav}}, c.frames);
    EXPECT_EQ(!clash.empty(), c.clash) << clash;
  }
  EXPECT_EQ(read_file(dir_ / "same.x"), "old");
}

}  // namespace
