// LoadModule on any bytes, then three seconds of playback through the mixer: nothing
// may be read or written outside a buffer.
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
constexpr uint16_t kRate_hz = 8000;  // fewer samples per tick: more song per run
constexpr int kSeconds = 3;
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
  for (int i = 0; i < kRate_hz * kSeconds; ++i) sum += sound::MixSample();
  return sum == 0xFFFFFFFF ? 1 : 0;  // keeps the mixing from being optimised away
}
