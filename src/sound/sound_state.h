// The output side's state: which device plays, where, at what rate, and what the
// timer interrupt held before the music took it.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace sound {

inline constexpr uint16_t kDeviceDac = 0;
inline constexpr uint16_t kDeviceSoundBlaster = 1;
inline constexpr uint16_t kDeviceUltraSound = 2;

struct SoundState {
  uint16_t DeviceKind;    // 0 port DAC, 1 Sound Blaster, 2 UltraSound
  uint16_t OutputPort;    // the DAC's port, or the Sound Blaster's base port
  uint16_t DspWritePort;  // Sound Blaster base + 0xC
  uint16_t MixRate;       // Hz, as given to StartMusic
  pc::InterruptHandler SavedTimerVector;
  uint8_t musicRunning;  // from a successful StartMusic until StopMusic
  uint8_t dspGaveUp;     // the DSP kept its busy bit: a byte for it was given up
};

extern SoundState state;

// Back to program start, the exit clean-up's record included: nothing open, nothing
// hooked.
void ResetSound();

}  // namespace sound
