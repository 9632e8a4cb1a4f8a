// What a jump along the show's timeline costs: the window and the page replay the
// session's keys from power-on up to the target, silently, with the speakers' mix
// running (so that the sound after the target is as in a run from power-on). Each
// case replays to a moment of the show with the Sound Blaster: the sine scroller, the
// printer joke, the greetings.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "driver/ironvalve.h"
#include "host/capture/capture.h"
#include "host/host_schedule.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/program_runner.h"
#include "host/timeline.h"
#include "platform/machine.h"

namespace {

// Replays silently to the target and ends the program there.
class ReplayHost final : public host::AttachedHost {
 public:
  ReplayHost(const host::Options& options, pc::time_ns target_ns)
      : capture_(options, /*want_audio=*/true),
        schedule_(host::parse_key_script("@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>"), target_ns) {
    seek_.aim(host::ShowMoment{.time_ns = target_ns});
  }
  void start() override {
    capture_.set_quiet(true);
    capture_.start();
    schedule_.start();
  }
  std::string finish() override {
    schedule_.stop();
    return {};
  }
  void on_retrace(uint64_t index) override {
    if (seek_.arrived(pc::now_ns())) capture_.begin_at_next_retrace();
    capture_.on_retrace(index);
  }
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override { capture_.on_trace(line); }

 private:
  host::Capture capture_;
  host::HostSchedule schedule_;
  host::Seek seek_;
};

void BM_ReplayFromPowerOn(benchmark::State& state) {
  host::Options options;
  options.data_dir = IRV_DATA_DIR;
  const pc::time_ns target_ns = state.range(0) * 1'000'000'000LL;
  for (auto _ : state) {
    ReplayHost host(options, target_ns);
    host::run_attached(host, host::machine_config(options), &driver::ProgramMain);
    if (pc::now_ns() < target_ns) state.SkipWithError("the run ended before its target");
  }
  state.counters["virtual_s"] = static_cast<double>(state.range(0));
}
// 0:42 sine scroller, 1:27 printer, 2:15 greetings.
BENCHMARK(BM_ReplayFromPowerOn)->Arg(42)->Arg(87)->Arg(135)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
