#include "sound/device_control.h"

#include "platform/machine.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/dsp.h"
#include "sound/exit_cleanup.h"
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
      return true;
    case kDeviceUltraSound:
      state.DeviceKind = kDeviceUltraSound;
      return false;  // no UltraSound support yet
    case kDeviceDac:
      state.DeviceKind = kDeviceDac;
      state.OutputPort = port;
      return true;
    default:
      return false;
  }
}

bool StartMusic(uint16_t rate) {
  state.MixRate = rate;
  if (state.DeviceKind == kDeviceSoundBlaster && rate > kMaxSoundBlasterRate) return false;
  // A rate of 0 cannot clock anything (and would divide by zero).
  if (rate == 0 || state.DeviceKind == kDeviceUltraSound) return false;

  PrepareMixing(rate);
  if (state.DeviceKind == kDeviceSoundBlaster) WriteDsp(state.DspWritePort, kDspSpeakerOn);

  player::ResetPlayback();

  state.SavedTimerVector = pc::get_int_vec(kTimerVector);
  SetTimerRate(rate);
  pc::set_int_vec(kTimerVector,
                  state.DeviceKind == kDeviceSoundBlaster ? &SbSampleHandler : &DacSampleHandler);
  state.musicRunning = 1;
  return true;
}

void StopMusic() {
  if (state.musicRunning == 0) return;  // nothing to give back
  RestoreTimerRate();
  pc::set_int_vec(kTimerVector, state.SavedTimerVector);
  if (state.DeviceKind == kDeviceSoundBlaster) ResetDsp(state.OutputPort);
  ResyncClock();
  state.musicRunning = 0;
}

void PauseMusic() {
  pc::outp(kPicMask, static_cast<uint8_t>(pc::inp(kPicMask) | kTimerIrqBit));
}

void ResumeMusic() {
  pc::outp(kPicMask, static_cast<uint8_t>(pc::inp(kPicMask) & ~kTimerIrqBit));
}

}  // namespace sound
