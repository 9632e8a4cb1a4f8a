// The Sound Blaster DSP (direct DAC, speaker, reset) at a configurable base port and
// an 8-bit DAC on an I/O port (one unsigned byte per write).
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace pc {

inline constexpr uint16_t kSbReset = 0x6;
inline constexpr uint16_t kSbReadData = 0xA;
inline constexpr uint16_t kSbWrite = 0xC;
inline constexpr uint16_t kSbReadStatus = 0xE;
inline constexpr uint8_t kDspReady = 0xAA;
inline constexpr int64_t kDspResetDelay_ns = 20'000;

// Inspection for tests and hosts.
bool sb_present();
bool sb_speaker_on();
uint8_t sb_dac_level();
bool port_dac_present();
uint8_t port_dac_level();

}  // namespace pc
