// The Sound Blaster DSP as the player talks to it.
#pragma once

#include <cstdint>

namespace sound {

inline constexpr uint16_t kDspResetOffset = 0x6;
inline constexpr uint16_t kDspReadOffset = 0xA;
inline constexpr uint16_t kDspWriteOffset = 0xC;
inline constexpr uint16_t kDspStatusOffset = 0xE;
inline constexpr uint8_t kDspReadyByte = 0xAA;
inline constexpr uint8_t kDspBusy = 0x80;          // bit 7 of the write port: no byte taken now
inline constexpr uint8_t kDspDirectOutput = 0x10;  // command: one 8-bit sample follows
inline constexpr uint8_t kDspSpeakerOn = 0xD1;

// Pulses the reset line and waits for the ready byte, retrying up to 100 times.
bool ResetDsp(uint16_t basePort);
// Waits (without a limit) until the DSP takes a byte, then writes it.
void WriteDsp(uint16_t writePort, uint8_t value);

}  // namespace sound
