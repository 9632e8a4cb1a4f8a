// The machine core under its heaviest steady load: the foreground polls the retrace
// bit while a 15 kHz timer handler writes one byte to the port DAC per interrupt.
// Reports virtual seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/pc.h"

namespace {

uint8_t level = 0;
void dac_handler() {
  pc::outp(0x378, level++);
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

void wait_retrace() {
  while (pc::inp(pc::kInputStatus1) & pc::kRetraceBit) {
  }
  while (!(pc::inp(pc::kInputStatus1) & pc::kRetraceBit)) {
  }
}

void BM_IdleRetracePollWith15kHzDac(benchmark::State& state) {
  pc::machine().reset({});
  pc::outp(pc::kPitChannel0, 79);  // 15104 Hz, as the player programs it
  pc::outp(pc::kPitChannel0, 0);
  pc::set_int_vec(8, &dac_handler);
  double virtual_s = 0;
  double wall_s = 0;
  for (auto _ : state) {
    const int64_t t0 = pc::now_ns();
    const auto w0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 70; ++frame) wait_retrace();  // one virtual second
    for (pc::AudioSource* s : pc::audio_sources()) s->events.clear();
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    virtual_s += static_cast<double>(pc::now_ns() - t0) / 1e9;
  }
  state.counters["virtual_s_per_wall_s"] = virtual_s / wall_s;
}
BENCHMARK(BM_IdleRetracePollWith15kHzDac)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
