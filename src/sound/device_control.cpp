#include "sound/device_control.h"

#include "platform/machine.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/dsp.h"
#include "sound/exit_cleanup.h"
#include "sound/gus_driver.h"
#include "sound/gus_tick.h"
#include "sound/mixer.h"
#include "sound/mixing_setup.h"
#include "sound/sound_state.h"
#include "sound/timer_control.h"

namespace sound {

namespace {
constexpr uint8_t kTimerVector = 8;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kTimerIrqBit = 0x01;
constexpr uint16_t kMaxSoundBlasterRate = 44000;
constexpr uint16_t kFullVolume = 64;
constexpr uint16_t kGusTicks_hz = 50;

// The UltraSound takes over: 14 voices (44100 Hz), the synthesizer running with its
// output on, and the sequencer on the timer at 50 ticks a second.
void StartGus() {
  GusOutputRate = kGusRate_hz;
  GusWrite8(kGusActiveVoices, kGusFourteenVoices);
  GusWrite8(kGusReset, kGusRunDac);
  GusTickEvery = 1;
  GusTickCount = 0;
  SetTimerRate(kGusTicks_hz);
  pc::set_int_vec(kTimerVector, &GusTick);
}

// Voices 0..3 at the channels' volumes, or at 0.
void SetGusVolumes(bool silent) {
  for (int ch = 0; ch < player::kChannels; ++ch) {
    GusSelectVoice(static_cast<uint8_t>(ch));
    GusSetVolume(silent ? 0 : player::state.Channels[ch].mixVolume);
  }
}
}  // namespace

bool OpenDevice(uint16_t kind, uint16_t port) {
  player::MasterVolume = kFullVolume;
  switch (kind) {
    case kDeviceSoundBlaster:
      state.DeviceKind = kDeviceSoundBlaster;
      if (!ResetDsp(port)) return false;
      state.OutputPort = port;
      state.DspWritePort = static_cast<uint16_t>(port + kDspWriteOffset);
      RecordCleanupCard(port);
      player::UseSampleStore(player::kHeapSampleStore);
      return true;
    case kDeviceUltraSound:
      state.DeviceKind = kDeviceUltraSound;
      if (!GusDetect(port)) return false;
      player::UseSampleStore(kGusSampleStore);
      return true;
    case kDeviceDac:
      state.DeviceKind = kDeviceDac;
      state.OutputPort = port;
      player::UseSampleStore(player::kHeapSampleStore);
      return true;
    default:
      return false;
  }
}

bool StartMusic(uint16_t rate) {
  state.MixRate = rate;
  state.dspGaveUp = 0;  // tells a DSP that takes no command from a rate refused
  if (state.DeviceKind == kDeviceSoundBlaster && rate > kMaxSoundBlasterRate) return false;
  const bool gus = state.DeviceKind == kDeviceUltraSound;
  // A rate of 0 cannot clock the software mixer (and would divide by zero).
  if (rate == 0 && !gus) return false;

  if (!gus) PrepareMixing(rate);
  // A DSP that takes no command is as unusable as one that gives no ready byte.
  if (state.DeviceKind == kDeviceSoundBlaster && !WriteDsp(state.DspWritePort, kDspSpeakerOn)) {
    return false;
  }

  player::ResetPlayback();
  player::TickOutput = gus ? &kGusTickOps : &player::kMixerTickOps;

  state.SavedTimerVector = pc::get_int_vec(kTimerVector);
  if (gus) {
    StartGus();
  } else {
    SetTimerRate(rate);
    pc::set_int_vec(kTimerVector,
                    state.DeviceKind == kDeviceSoundBlaster ? &SbSampleHandler : &DacSampleHandler);
  }
  state.musicRunning = 1;
  return true;
}

void StopMusic() {
  if (state.musicRunning == 0) return;  // nothing to give back
  RestoreTimerRate();
  pc::set_int_vec(kTimerVector, state.SavedTimerVector);
  if (state.DeviceKind == kDeviceSoundBlaster) ResetDsp(state.OutputPort);
  if (state.DeviceKind == kDeviceUltraSound) {
    GusReset();
    RestoreTimerRate();  // the reset's short waits reprogrammed the timer
  }
  ResyncClock();
  state.musicRunning = 0;
}

void PauseMusic() {
  pc::outp(kPicMask, static_cast<uint8_t>(pc::inp(kPicMask) | kTimerIrqBit));
  // The card's voices play on, silently.
  if (state.DeviceKind == kDeviceUltraSound) SetGusVolumes(true);
}

void ResumeMusic() {
  pc::outp(kPicMask, static_cast<uint8_t>(pc::inp(kPicMask) & ~kTimerIrqBit));
  if (state.DeviceKind == kDeviceUltraSound) SetGusVolumes(false);
}

}  // namespace sound
