// The player through the wavetable card: one tick of GusTick (the sequencer plus its
// register writes), the upload of the tune's samples, a virtual second of music on
// the machine (timer ticks and the card's mixing) and a whole render with irvplay
// beside xmp's render of the same song (when xmp is installed).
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
#include "sound/device_control.h"
#include "sound/gus_tick.h"
#include "sound/sound_state.h"

namespace {

const std::filesystem::path kSong = std::filesystem::path(IRV_DATA_DIR) / "irvsong.mod";
const std::filesystem::path kTemp = std::filesystem::temp_directory_path();
constexpr uint16_t kCardPort = 0x240;

// A fresh machine with the card at 0x240 opened as the player's output.
bool OpenCard() {
  pc::MachineConfig config;
  config.data_dir = IRV_DATA_DIR;
  config.sb_port.reset();
  config.dac_port.reset();
  config.gus_port = kCardPort;
  pc::machine().reset(config);
  driver::ResetDemo();
  return sound::OpenDevice(sound::kDeviceUltraSound, kCardPort);
}

void BM_GusUploadTune(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!OpenCard()) return state.SkipWithError("no card");
    state.ResumeTiming();
    if (!player::LoadModule("irvsong.mod")) return state.SkipWithError("no irvsong.mod");
  }
}
BENCHMARK(BM_GusUploadTune)->Unit(benchmark::kMillisecond);

void BM_GusTick(benchmark::State& state) {
  if (!OpenCard() || !player::LoadModule("irvsong.mod")) {
    return state.SkipWithError("no irvsong.mod in the data folder");
  }
  if (!sound::StartMusic(0)) return state.SkipWithError("StartMusic failed");
  pc::cli();  // the handler is called here directly, as the interrupt would
  for (auto _ : state) sound::GusTick();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GusTick);

// One virtual second: 50 ticks and 44100 frames of the card's mixing. Reports virtual
// seconds per wall second.
void BM_GusMusicSecondOnTheMachine(benchmark::State& state) {
  if (!OpenCard() || !player::LoadModule("irvsong.mod")) {
    return state.SkipWithError("no irvsong.mod in the data folder");
  }
  if (!sound::StartMusic(0)) return state.SkipWithError("StartMusic failed");
  pc::StereoSource* card = pc::stereo_sources().at(0);
  double virtual_s = 0, wall_s = 0;
  for (auto _ : state) {
    const int64_t t0 = pc::now_ns();
    const auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) pc::charge_ns(10'000'000);
    benchmark::DoNotOptimize(card->take_streams());
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    virtual_s += static_cast<double>(pc::now_ns() - t0) / 1e9;
  }
  state.counters["virtual_s_per_wall_s"] = virtual_s / wall_s;
}
BENCHMARK(BM_GusMusicSecondOnTheMachine)->Unit(benchmark::kMillisecond);

void BM_IrvplayGusRender(benchmark::State& state) {
  if (!std::filesystem::exists(kSong)) return state.SkipWithError("no irvsong.mod");
  const std::string wav = (kTemp / "gus_driver_bench_irvplay.wav").string();
  for (auto _ : state) {
    std::ostringstream out, err;
    if (irvplay::run({kSong.string(), "--device", "gus", "--force", "--wav", wav}, out, err) != 0) {
      return state.SkipWithError(err.str().c_str());
    }
  }
}
BENCHMARK(BM_IrvplayGusRender)->Unit(benchmark::kMillisecond);

// The same song rendered by xmp, 44100 Hz 16-bit stereo, to a WAV file.
void BM_XmpRender(benchmark::State& state) {
  if (!std::filesystem::exists(kSong)) return state.SkipWithError("no irvsong.mod");
  if (std::system("xmp --version > /dev/null 2>&1") != 0) {
    return state.SkipWithError("xmp is not installed");
  }
  const std::string command = "xmp -q -o '" + (kTemp / "gus_driver_bench_xmp.wav").string() +
                              "' '" + kSong.string() + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("xmp failed");
  }
}
BENCHMARK(BM_XmpRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
