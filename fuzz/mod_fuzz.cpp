// LoadModule on any bytes, then a few hundred ticks of playback through the mixer:
// nothing may be read or written outside a buffer.
#include <cstddef>
#include <cstdint>

#include "driver/demo_reset.h"
#include "fuzz_machine.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/mixer.h"
#include "sound/mixing_setup.h"

namespace {
// A low rate (one the player takes: 20 samples a tick) spends little mixing on each
// tick, so a run reaches far into the song: 300 ticks, some 50 rows at speed 6. The
// steps are large (sample ends and loops come round often) and still fractional for
// the longest periods.
constexpr uint16_t kRate_hz = 1000;
constexpr int kMixedSamples = 6000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteFile("fuzz.mod", data, size);
  fuzzing::PowerOn();  // a fresh heap and file table for every module
  driver::ResetDemo();
  try {
    if (!player::LoadModule("fuzz.mod")) return 0;
  } catch (const pc::ProgramEnd&) {
    return 0;  // a file cut short: run-time error 100
  }
  player::MasterVolume = 64;
  sound::PrepareMixing(kRate_hz);
  player::ResetPlayback();
  uint32_t sum = 0;
  for (int i = 0; i < kMixedSamples; ++i) sum += sound::MixSample();
  return sum == 0xFFFFFFFF ? 1 : 0;  // keeps the mixing from being optimised away
}
