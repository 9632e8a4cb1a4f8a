// The whole demo on the virtual PC, headless, with the generated data, without sound
// and with the Sound Blaster: from the setup screen to one full cycle of the greetings
// scroller (801 frames), and the whole show as the headless program runs it with the
// key script '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter> @150 <Alt219>' (or '@1.5
// <Space> @150 <Alt219>') to the end of its exit chain. Reports virtual seconds per
// wall second and per CPU second, and the slowest scene in wall time per virtual second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <string>

#include "driver/ironvalve.h"
#include "platform/pc.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the key with code 219 ends the greetings: after one full cycle of the scroller,
// or at 150 s of virtual time as in the headless program's key script.
enum class GreetingsEnd { kOneCycle, kAt150s };

constexpr int64_t kAnswerAt_ns = 1'500'000'000;
constexpr int64_t kAlt219At_ns = 150'000'000'000;

// Types the setup answers, ends the greetings, and times the scenes.
class BenchHost : public pc::HostLink {
 public:
  BenchHost(bool music, GreetingsEnd end) : music_(music), end_(end) {}

  void on_host_event() override {
    if (!answered_) {
      answered_ = true;
      if (music_) {
        pc::push_named_key("Enter");
        for (const char c : std::string("$220\r5\r1\r")) pc::push_char(static_cast<uint8_t>(c));
      } else {
        pc::push_named_key("Space");
      }
      if (end_ == GreetingsEnd::kAt150s) pc::machine().request_host_event(kAlt219At_ns);
      return;
    }
    pc::push_alt_code(219);
  }

  // As the headless program does with nobody listening: the devices' event lists stay
  // short.
  void on_retrace(uint64_t index) override {
    (void)index;
    for (pc::AudioSource* source : pc::audio_sources()) {
      if (!source->events.empty()) source->level = source->events.back().level;
      source->events.clear();
    }
  }

  void on_trace(const std::string& line) override {
    const auto space = line.find(' ');
    if (line.compare(space + 1, 6, "scene ") != 0) return;
    close_scene();
    scene_ = std::stoi(line.substr(space + 7));
    scene_wall_ = Clock::now();
    scene_virtual_ns_ = pc::now_ns();
    if (scene_ == 25 && end_ == GreetingsEnd::kOneCycle) {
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
  GreetingsEnd end_;
  bool answered_ = false;
  int scene_ = 0;
  Clock::time_point scene_wall_;
  int64_t scene_virtual_ns_ = 0;
};

void RunDemo(benchmark::State& state, bool music, GreetingsEnd end) {
  double virtual_s = 0;
  double wall_s = 0;
  double cpu_s = 0;
  int slowest = 0;
  double slowest_ratio = 0;
  for (auto _ : state) {
    pc::MachineConfig config;
    config.data_dir = IRV_DATA_DIR;
    pc::machine().reset(config);
    BenchHost host(music, end);
    pc::machine().set_host(&host);
    pc::machine().request_host_event(kAnswerAt_ns);
    const auto w0 = Clock::now();
    const std::clock_t c0 = std::clock();
    try {
      driver::ProgramMain();
      pc::halt(0);
    } catch (const pc::ProgramEnd&) {
    }
    host.close_scene();
    cpu_s += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    wall_s += std::chrono::duration<double>(Clock::now() - w0).count();
    virtual_s += static_cast<double>(pc::now_ns()) / 1e9;
    pc::machine().set_host(nullptr);
    slowest = host.slowest_scene_;
    slowest_ratio = host.slowest_ratio_;
  }
  state.counters["virtual_s_per_wall_s"] = virtual_s / wall_s;
  state.counters["virtual_s_per_cpu_s"] = virtual_s / cpu_s;
  state.counters["virtual_s"] = virtual_s / static_cast<double>(state.iterations());
  state.counters["slowest_scene"] = slowest;
  state.counters["slowest_scene_x_realtime"] = slowest_ratio > 0 ? 1.0 / slowest_ratio : 0;
}

void BM_WholeDemoNoSound(benchmark::State& state) {
  RunDemo(state, false, GreetingsEnd::kOneCycle);
}
void BM_WholeDemoSoundBlaster(benchmark::State& state) {
  RunDemo(state, true, GreetingsEnd::kOneCycle);
}
void BM_WholeShowNoSound(benchmark::State& state) {
  RunDemo(state, false, GreetingsEnd::kAt150s);
}
void BM_WholeShowWithMusic(benchmark::State& state) {
  RunDemo(state, true, GreetingsEnd::kAt150s);
}
BENCHMARK(BM_WholeDemoNoSound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeDemoSoundBlaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeShowNoSound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WholeShowWithMusic)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
