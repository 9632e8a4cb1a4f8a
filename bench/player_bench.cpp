// The module player's speed: the per-sample interrupt (mix, and a tick every
// SamplesPerTick samples), the same through the virtual PC's ports and interrupt
// dispatch, and a whole render with irvplay beside openmpt123's render of the same
// song (when openmpt123 is installed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "driver/demo_reset.h"
#include "irvplay/run.h"
#include "platform/pc.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/device_control.h"
#include "sound/mixer.h"
#include "sound/mixing_setup.h"

namespace {

const std::filesystem::path kSong = std::filesystem::path(IRV_DATA_DIR) / "irvsong.mod";
const std::filesystem::path kTemp = std::filesystem::temp_directory_path();

// The tune loaded on a fresh machine with the Sound Blaster open.
bool LoadTune() {
  pc::MachineConfig config;
  config.data_dir = IRV_DATA_DIR;
  pc::machine().reset(config);
  driver::ResetDemo();
  return sound::OpenDevice(1, 0x220) && player::LoadModule("irvsong.mod");
}

void BM_MixSample(benchmark::State& state) {
  if (!LoadTune()) return state.SkipWithError("no irvsong.mod in the data folder");
  sound::PrepareMixing(15000);
  player::ResetPlayback();
  uint32_t sum = 0;
  for (auto _ : state) sum += sound::MixSample();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixSample);

void BM_SbSampleHandler(benchmark::State& state) {
  if (!LoadTune()) return state.SkipWithError("no irvsong.mod in the data folder");
  if (!sound::StartMusic(15000)) return state.SkipWithError("StartMusic failed");
  pc::cli();  // the handler is called here directly, as the interrupt would
  for (auto _ : state) sound::SbSampleHandler();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SbSampleHandler);

// One virtual second of music on the machine: 15104 timer interrupts with their
// dispatch, DSP port accesses and end of interrupt. Reports virtual seconds per wall second.
void BM_MusicSecondOnTheMachine(benchmark::State& state) {
  if (!LoadTune()) return state.SkipWithError("no irvsong.mod in the data folder");
  if (!sound::StartMusic(15000)) return state.SkipWithError("StartMusic failed");
  double virtual_s = 0, wall_s = 0;
  for (auto _ : state) {
    const int64_t t0 = pc::now_ns();
    const auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) pc::charge_ns(10'000'000);
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    virtual_s += static_cast<double>(pc::now_ns() - t0) / 1e9;
    pc::audio_sources().at(0)->events.clear();
  }
  state.counters["virtual_s_per_wall_s"] = virtual_s / wall_s;
}
BENCHMARK(BM_MusicSecondOnTheMachine)->Unit(benchmark::kMillisecond);

void BM_IrvplayRender(benchmark::State& state) {
  if (!std::filesystem::exists(kSong)) return state.SkipWithError("no irvsong.mod");
  const std::string wav = (kTemp / "player_bench_irvplay.wav").string();
  for (auto _ : state) {
    std::ostringstream out, err;
    if (irvplay::run({kSong.string(), "--force", "--wav", wav}, out, err) != 0) {
      return state.SkipWithError(err.str().c_str());
    }
  }
}
BENCHMARK(BM_IrvplayRender)->Unit(benchmark::kMillisecond);

// The same song rendered by openmpt123 at the same rate, mono, 16-bit.
void BM_Openmpt123Render(benchmark::State& state) {
  if (!std::filesystem::exists(kSong)) return state.SkipWithError("no irvsong.mod");
  if (std::system("openmpt123 --version > /dev/null 2>&1") != 0) {
    return state.SkipWithError("openmpt123 is not installed");
  }
  const std::filesystem::path copy = kTemp / "player_bench_openmpt.mod";
  std::filesystem::copy_file(kSong, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string command =
      "openmpt123 --render --force -q --samplerate 15104 --channels 1 "
      "--no-float '" +
      copy.string() + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("openmpt123 failed");
  }
}
BENCHMARK(BM_Openmpt123Render)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
