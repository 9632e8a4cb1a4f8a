// The Sound Blaster DSP as the player talks to it.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "sound/sound_state.h"

namespace sound {

inline constexpr uint16_t kDspResetOffset = 0x6;
inline constexpr uint16_t kDspReadOffset = 0xA;
inline constexpr uint16_t kDspWriteOffset = 0xC;
inline constexpr uint16_t kDspStatusOffset = 0xE;
inline constexpr uint8_t kDspReadyByte = 0xAA;
inline constexpr uint8_t kDspBusy = 0x80;          // bit 7 of the write port: no byte taken now
inline constexpr uint8_t kDspDirectOutput = 0x10;  // command: one 8-bit sample follows
inline constexpr uint8_t kDspSpeakerOn = 0xD1;
// A DSP still busy after this many polls of its write port (about a millisecond; a
// working one takes a byte within microseconds) takes no byte at all.
inline constexpr int kDspWritePolls = 1000;

// Pulses the reset line and waits for the ready byte, retrying up to 100 times.
bool ResetDsp(uint16_t basePort);
// Waits until the DSP takes a byte, then writes it. False, with nothing written, when
// it is still busy after kDspWritePolls polls.
bool WriteDsp(uint16_t writePort, uint8_t value);

// Polls the write port until the DSP can take a byte: true then; false (and
// state.dspGaveUp set) when it is still busy after kDspWritePolls polls.
inline bool WaitDspReady(uint16_t writePort) {
  for (int polls = 0; polls < kDspWritePolls; ++polls) {
    if ((pc::inp(writePort) & kDspBusy) == 0) return true;
  }
  state.dspGaveUp = 1;
  return false;
}

}  // namespace sound
