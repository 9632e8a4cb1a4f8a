// The wavetable card mixing four looped voices (different pitches, volumes and pans, as
// a four-channel tune plays them) for one virtual second at 44100 Hz per iteration.
// Reports output frames mixed per wall second.
#include <benchmark/benchmark.h>

#include "platform/device_table.h"
#include "platform/pc.h"
#include "sound/gus_driver.h"

namespace {

using namespace pc::gus;

constexpr uint16_t kBase = pc::kGusDevice.default_port;
constexpr int64_t kSecond_ns = 1'000'000'000;

void start_four_voices() {
  pc::MachineConfig config;
  config.gus_port = kBase;
  pc::machine().reset(config);
  // The card driven through the driver's register writes, as the player drives it.
  sound::GusPort = kBase;
  // A 4000-byte sample with a loop over its second half.
  for (uint32_t a = 0; a < 4001; ++a) sound::GusPoke(a, static_cast<uint8_t>((a * 37) ^ (a >> 3)));
  sound::GusWrite8(kRegActiveVoices, kMinActiveVoices - 1);
  sound::GusWrite8(kRegReset, kResetRun | kResetDacEnable);
  const uint16_t frequencies[] = {190, 254, 381, 724};  // periods 428, 320, 214, 113
  const uint8_t pans[] = {4, 12, 12, 4};
  for (int v = 0; v < 4; ++v) {
    sound::GusSelectVoice(static_cast<uint8_t>(v));
    sound::GusWrite8(kRegVoiceControl, kVoiceStop);
    sound::GusWrite16(kRegFrequency, frequencies[v]);
    sound::GusWrite8(kRegPan, pans[v]);
    sound::GusWrite16(kRegVolume, static_cast<uint16_t>(0xE000 + v * 0x300));
    sound::GusSetAddress(kRegStartHigh, 2000);
    sound::GusSetAddress(kRegEndHigh, 3999);
    sound::GusSetAddress(kRegAddressHigh, 0);
    sound::GusWrite8(kRegVoiceControl, kVoiceLoop);
  }
  pc::machine().device<pc::GusCard>()->take_streams();
}

void BM_MixFourVoicesForOneVirtualSecond(benchmark::State& state) {
  start_four_voices();
  int64_t frames = 0;
  for (auto _ : state) {
    pc::charge_ns(kSecond_ns);
    for (const pc::StereoStream& s : pc::machine().device<pc::GusCard>()->take_streams()) {
      frames += static_cast<int64_t>(s.frames());
      benchmark::DoNotOptimize(s.samples.data());
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["frames_per_iteration"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixFourVoicesForOneVirtualSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
