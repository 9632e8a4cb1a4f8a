// A module through the wavetable card's path, as `irvplay --device gus` plays it: the
// samples uploaded into the card's memory, then two seconds of the timer's ticks (the
// sequencer driving the card's voices) and of the card's stereo frames. Nothing may be
// read or written outside a buffer, and every stream the card hands over is whole. The
// next input powers the machine on afresh, so the music is not stopped.
#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "platform/audio_out.h"
#include "platform/device_table.h"
#include "platform/gus.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "sound/device_control.h"
#include "sound/gus_driver.h"
#include "sound/gus_tick.h"
#include "sound/sound_state.h"

namespace {

constexpr uint16_t kPort = pc::kGusDevice.default_port;
constexpr uint16_t kRate_hz = 15000;  // irvplay's default; the card mixes at its own rate
constexpr int64_t kStep_ns = 10'000'000;
constexpr int kSteps = 200;  // two seconds: some 100 ticks, 88200 frames

// What OpenDevice leaves for the card, taken once from a real OpenDevice: its detection,
// a reset with timed waits, would cost most of every run and reads nothing of the input.
struct OpenedCard {
  decltype(player::MasterVolume) masterVolume;
  sound::SoundState sound;
  uint16_t port;
};

const OpenedCard& Opened() {
  static const OpenedCard opened = [] {
    fuzzing::PowerOn(kPort);
    player::ResetPlayer();
    sound::ResetSound();
    if (!sound::OpenDevice(sound::kDeviceUltraSound, kPort)) __builtin_trap();  // it is there
    return OpenedCard{player::MasterVolume, sound::state, sound::GusPort};
  }();
  return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const OpenedCard& opened = Opened();
  fuzzing::WriteFile("fuzz.mod", data, size);
  fuzzing::PowerOn(kPort);  // a fresh heap, file table and card for every module
  player::ResetPlayer();
  sound::ResetSound();
  // The card as OpenDevice opens it; the music's start sets it running.
  sound::state = opened.sound;
  sound::GusPort = opened.port;
  player::MasterVolume = opened.masterVolume;
  player::UseSampleStore(sound::kGusSampleStore);
  try {
    if (!player::LoadModule("fuzz.mod")) return 0;
    if (!sound::StartMusic(kRate_hz)) __builtin_trap();  // any rate starts the card
    pc::StereoSource* card = pc::stereo_sources().at(0);
    for (int step = 0; step < kSteps; ++step) {
      pc::charge_ns(kStep_ns);
      for (const pc::StereoStream& stream : card->take_streams()) {
        if (stream.rate_hz <= 0 || stream.samples.size() % 2 != 0) __builtin_trap();
      }
    }
  } catch (const pc::ProgramEnd&) {
    return 0;  // a file cut short: run-time error 100
  }
  return 0;
}
