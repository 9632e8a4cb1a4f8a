// The built hosts under a small address-space limit: an allocation that fails ends the
// program with one line and status 1, never with an escaped std::bad_alloc.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_builder.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::shell_quoted;

struct Outcome {
  int status = -1;  // -1: ended by a signal
  std::string err;
};

// Runs `command` with its address space limited to limit_kb.
Outcome run_limited(const std::string& command, int limit_kb, const fs::path& err_path) {
  const std::string line = "ulimit -v " + std::to_string(limit_kb) + " && exec " + command +
                           " >/dev/null 2>" + shell_quoted(err_path.string()) + " </dev/null";
  // The shell's own note of a signal ("Aborted") stays out of the test's output.
  const int raw = std::system(("sh -c " + shell_quoted(line) + " 2>/dev/null").c_str());
  Outcome outcome;
  // The shell reports a signal that ended the program as 128 + its number.
  if (WIFEXITED(raw) && WEXITSTATUS(raw) < 128) outcome.status = WEXITSTATUS(raw);
  outcome.err = read_file(err_path);
  return outcome;
}

TEST(OutOfMemory, HostsEndWithOneLineWhenAnAllocationFails) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits allow";
#endif
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("irv_out_of_memory_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Work for each host that needs a few megabytes: a long key script; a module whose
  // missing sample data is padded in memory.
  std::ofstream(dir / "keys.txt") << "@1000 " << std::string(99'000, 'a');
  modtest::ModuleBuilder song;
  for (int n = 1; n <= 31; ++n) song.sample(n).lengthWords = 0xFFFF;
  song.SetCell(0, 0, 0, {1, 428, 0, 0});
  std::vector<uint8_t> bytes = song.Bytes();
  bytes.resize(1084 + 1024 + 100);
  {
    std::ofstream out(dir / "cut.mod", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const std::string bin = IRV_BINARY_DIR;
  const struct {
    const char* program;
    std::string command;
  } hosts[] = {
      {"ironvalve", shell_quoted(bin + "/ironvalve") + " --headless --data " +
                        shell_quoted(IRV_DATA_DIR) + " --until 0.5 --keys-file " +
                        shell_quoted((dir / "keys.txt").string())},
      {"irvplay", shell_quoted(bin + "/irvplay") + " " + shell_quoted((dir / "cut.mod").string()) +
                      " --seconds 0.5 --wav " + shell_quoted((dir / "out.wav").string())},
  };
  // From too little to load the program to enough to run it.
  for (const auto& host : hosts) {
    SCOPED_TRACE(host.program);
    const std::string out_of_memory = std::string(host.program) + ": out of memory\n";
    int out_of_memory_runs = 0;
    for (int limit_mb = 4; limit_mb <= 80; ++limit_mb) {
      const Outcome o = run_limited(host.command, limit_mb * 1024, dir / "err.txt");
      EXPECT_EQ(o.err.find("bad_alloc"), std::string::npos) << limit_mb << " MB: " << o.err;
      const size_t at = o.err.find(out_of_memory);
      if (at == std::string::npos) continue;
      ++out_of_memory_runs;
      // Lines written before may stay; the failure is the last line, written once.
      EXPECT_EQ(o.status, 1) << limit_mb << " MB";
      EXPECT_EQ(at + out_of_memory.size(), o.err.size()) << limit_mb << " MB: " << o.err;
      EXPECT_TRUE(at == 0 || o.err[at - 1] == '\n') << limit_mb << " MB: " << o.err;
    }
    EXPECT_GT(out_of_memory_runs, 0);
  }
  fs::remove_all(dir);
}

}  // namespace
