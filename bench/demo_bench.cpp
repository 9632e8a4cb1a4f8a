// The whole demo on the virtual PC, headless, with the generated data: from the setup
// screen to one full cycle of the greetings scroller (801 frames), without sound and
// with the Sound Blaster. Reports virtual seconds per wall second, and the slowest
// scene in wall time per virtual second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "driver/ironvalve.h"
#include "platform/pc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Types the setup answers, ends the greetings after one cycle, and times the scenes.
class BenchHost : public pc::HostLink {
 public:
  explicit BenchHost(bool music) : music_(music) {}

  void on_host_event() override {
    if (!answered_) {
      answered_ = true;
      if (music_) {
        pc::push_named_key("Enter");
        for (const char c : std::string("$220\r5\r1\r")) pc::push_char(static_cast<uint8_t>(c));
      } else {
        pc::push_named_key("Space");
      }
      return;
    }
    pc::push_alt_code(219);
  }

  void on_trace(const std::string& line) override {
    const auto space = line.find(' ');
    if (line.compare(space + 1, 6, "scene ") != 0) return;
    close_scene();
    scene_ = std::stoi(line.substr(space + 7));
    scene_wall_ = Clock::now();
    scene_virtual_ns_ = pc::now_ns();
    if (scene_ == 25) {
      // One full cycle of the scroller: 801 retraces.
      pc::machine().request_host_event(pc::now_ns() + 801LL * 1'000'000'000'000LL / 70086);
    }
  }

  void close_scene() {
    if (scene_ == 0) return;
    const double wall = std::chrono::duration<double>(Clock::now() - scene_wall_).count();
    const double virt = static_cast<double>(pc::now_ns() - scene_virtual_ns_) / 1e9;
    if (virt > 0.05 && wall / virt > slowest_ratio_) {
      slowest_ratio_ = wall / virt;
      slowest_scene_ = scene_;
    }
  }

  int slowest_scene_ = 0;
  double slowest_ratio_ = 0;

 private:
  bool music_;
  bool answered_ = false;
  int scene_ = 0;
  Clock::time_point scene_wall_;
  int64_t scene_virtual_ns_ = 0;
};

void RunDemo(benchmark::State& state, bool music) {
  double virtual_s = 0;
  double wall_s = 0;
  int slowest = 0;
  double slowest_ratio = 0;
  for (auto _ : state) {
    pc::MachineConfig config;
    config.data_dir = IRV_DATA_DIR;
    pc::machine().reset(config);
    BenchHost host(music);
    pc::machine().set_host(&host);
    pc::machine().request_host_event(1'500'000'000);
    const auto w0 = Clock::now();
    try {
      driver::ProgramMain();
      pc::halt(0);
    } catch (const pc::ProgramEnd&) {
    }
    host.close_scene();
    wall_s += std::chrono::duration<double>(Clock::now() - w0).count();
    virtual_s += static_cast<double>(pc::now_ns()) / 1e9;
    pc::machine().set_host(nullptr);
    slowest = host.slowest_scene_;
    slowest_ratio = host.slowest_ratio_;
  }
  state.counters["virtual_s_per_wall_s"] = virtual_s / wall_s;
  state.counters["virtual_s"] = virtual_s / static_cast<double>(state.iterations());
  state.counters["slowest_scene"] = slowest;
  state.counters["slowest_scene_x_realtime"] = slowest_ratio > 0 ? 1.0 / slowest_ratio : 0;
}

void BM_WholeDemoNoSound(benchmark::State& state) {
  RunDemo(state, false);
}
void BM_WholeDemoSoundBlaster(benchmark::State& state) {
  RunDemo(state, true);
}
BENCHMARK(BM_WholeDemoNoSound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeDemoSoundBlaster)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
