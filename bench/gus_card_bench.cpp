// The wavetable card mixing four looped voices (different pitches, volumes and pans, as
// a four-channel tune plays them) for one virtual second at 44100 Hz per iteration.
// Reports output frames mixed per wall second.
#include <benchmark/benchmark.h>

#include "platform/pc.h"

namespace {

using namespace pc::gus;

constexpr uint16_t kBase = kDefaultBase;
constexpr int64_t kSecond_ns = 1'000'000'000;

void write8(uint8_t reg, uint8_t value) {
  pc::outp(kBase + kRegisterSelect, reg);
  pc::outp(kBase + kDataHigh, value);
}
void write16(uint8_t reg, uint16_t value) {
  pc::outp(kBase + kRegisterSelect, reg);
  pc::outpw(kBase + kDataLow, value);
}
void set_address(uint8_t high_reg, uint32_t address) {
  write16(high_reg, static_cast<uint16_t>(address >> 7));
  write16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>(address << 9));
}

void start_four_voices() {
  pc::MachineConfig config;
  config.gus_port = kBase;
  pc::machine().reset(config);
  // A 4000-byte sample with a loop over its second half.
  write16(kRegDramLow, 0);
  write8(kRegDramHigh, 0);
  for (uint32_t a = 0; a < 4001; ++a) {
    write16(kRegDramLow, static_cast<uint16_t>(a));
    pc::outp(kBase + kDramData, static_cast<uint8_t>((a * 37) ^ (a >> 3)));
  }
  write8(kRegActiveVoices, kMinActiveVoices - 1);
  write8(kRegReset, kResetRun | kResetDacEnable);
  const uint16_t frequencies[] = {190, 254, 381, 724};  // periods 428, 320, 214, 113
  const uint8_t pans[] = {4, 12, 12, 4};
  for (int v = 0; v < 4; ++v) {
    pc::outp(kBase + kVoiceSelect, static_cast<uint8_t>(v));
    write8(kRegVoiceControl, kVoiceStop);
    write16(kRegFrequency, frequencies[v]);
    write8(kRegPan, pans[v]);
    write16(kRegVolume, static_cast<uint16_t>(0xE000 + v * 0x300));
    set_address(kRegStartHigh, 2000);
    set_address(kRegEndHigh, 3999);
    set_address(kRegAddressHigh, 0);
    write8(kRegVoiceControl, kVoiceLoop);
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
