// irvplay's WAV renders of an hour and ten hours of the demo's tune (`--loop inf
// --seconds N`) through each device, reporting the peak memory the render took
// (peak_growth_MB: the rise of the peak resident set over the set before it), and how
// long a render takes to end after Ctrl+C (a process of the built program, signalled
// one second into a long render).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/temp_folder.h"
#include "irvplay/run.h"

namespace {

const std::string kSong = std::string(IRV_DATA_DIR) + "/irvsong.mod";
const std::string kIrvplay = std::string(IRV_BINARY_DIR) + "/irvplay";
const char* const kDevices[] = {"sb", "dac", "gus"};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
int64_t status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

// Sets the peak resident set back to the present one; false where the kernel cannot.
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  // Reset, the peak lies at the present set (give or take the pages touched since).
  return static_cast<bool>(clear) && status_kb("VmHWM") - status_kb("VmRSS") < 1024;
}

// A stream buffer that takes everything and keeps nothing.
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_RenderPeakMemory(benchmark::State& state) {
  const char* device = kDevices[state.range(0)];
  const auto seconds = state.range(1);
  std::string why;
  const std::unique_ptr<host::TempFolder> folder = host::TempFolder::make("irvplay_bench", why);
  if (!folder) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string wav = folder->file("out.wav");
  Discard discard;
  std::ostream out(&discard);
  int64_t growth_kb = 0;
  for (auto _ : state) {
    if (!reset_peak()) {
      state.SkipWithError("the peak resident set cannot be reset (/proc/self/clear_refs)");
      return;
    }
    const int64_t before_kb = status_kb("VmRSS");
    std::ostringstream err;
    const int status = irvplay::run({kSong, "--device", device, "--loop", "inf", "--seconds",
                                     std::to_string(seconds), "--wav", wav, "--force"},
                                    out, err);
    growth_kb = std::max(growth_kb, status_kb("VmHWM") - before_kb);
    std::filesystem::remove(wav);
    if (status != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  state.counters["peak_growth_MB"] = static_cast<double>(growth_kb) / 1024;
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(seconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderPeakMemory)
    ->ArgNames({"device", "seconds"})
    ->ArgsProduct({{0, 1, 2}, {3600, 36000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The time from SIGINT to the program's end, one second into a render of hours, to a
// file or to standard output (discarded).
void BM_SignalLatency(benchmark::State& state) {
  const char* device = kDevices[state.range(0)];
  const bool to_stdout = state.range(1) != 0;
  std::string why;
  const std::unique_ptr<host::TempFolder> folder = host::TempFolder::make("irvplay_bench", why);
  if (!folder) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string wav = to_stdout ? "-" : folder->file("out.wav");
  const std::string tmpdir = "TMPDIR=" + folder->path().string();
  double longest_s = 0;
  for (auto _ : state) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::putenv(const_cast<char*>(tmpdir.c_str()));
      if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
      ::execl(kIrvplay.c_str(), kIrvplay.c_str(), kSong.c_str(), "--device", device, "--loop",
              "inf", "--seconds", "20000", "--wav", wav.c_str(), "--force", nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
    state.SetIterationTime(took.count());
    longest_s = std::max(longest_s, took.count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + SIGINT) {
      state.SkipWithError("the render did not end with 130");
      return;
    }
  }
  state.counters["longest_ms"] = longest_s * 1000;
}
BENCHMARK(BM_SignalLatency)
    ->ArgNames({"device", "stdout"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
