// The UltraSound as the player drives it: detection and reset, register and DRAM
// access, the sample upload, and the conversions from period and volume to the
// card's values. With the card the player mixes nothing itself: the samples live in
// the card's DRAM and each channel plays on one voice (0..3).
#pragma once

#include <cstdint>

namespace sound {

// Ports, relative to GusPort.
inline constexpr uint16_t kGusMixControl = 0x000;
inline constexpr uint16_t kGusVoiceSelect = 0x102;
inline constexpr uint16_t kGusRegisterSelect = 0x103;
inline constexpr uint16_t kGusData16 = 0x104;
inline constexpr uint16_t kGusData8 = 0x105;
inline constexpr uint16_t kGusDramData = 0x107;

// Card registers.
inline constexpr uint8_t kGusVoiceControl = 0x00;
inline constexpr uint8_t kGusFrequency = 0x01;
inline constexpr uint8_t kGusLoopStart = 0x02;  // and 0x03
inline constexpr uint8_t kGusEnd = 0x04;        // and 0x05
inline constexpr uint8_t kGusVolume = 0x09;
inline constexpr uint8_t kGusCurrent = 0x0A;  // and 0x0B
inline constexpr uint8_t kGusPanPosition = 0x0C;
inline constexpr uint8_t kGusRampControl = 0x0D;
inline constexpr uint8_t kGusActiveVoices = 0x0E;
inline constexpr uint8_t kGusDramLow = 0x43;
inline constexpr uint8_t kGusDramHigh = 0x44;
inline constexpr uint8_t kGusReset = 0x4C;

// Voice control values.
inline constexpr uint8_t kGusVoiceHalt = 3;  // stopped, and stop
inline constexpr uint8_t kGusVoiceStop = 2;
inline constexpr uint8_t kGusPlayOnce = 0;
inline constexpr uint8_t kGusPlayLoop = 8;
inline constexpr uint8_t kGusRampHalt = 3;

// Reset register values.
inline constexpr uint8_t kGusMasterReset = 0;
inline constexpr uint8_t kGusRunDacIrq = 7;
inline constexpr uint8_t kGusRunDac = 3;

inline constexpr uint8_t kGusMixSetting = 9;
inline constexpr uint8_t kGusFourteenVoices = 13;  // 14 voices: output at 44100 Hz
inline constexpr uint16_t kGusRate_hz = 44100;
inline constexpr int kGusVoices = 32;
inline constexpr uint32_t kGusDramBytes = 1u << 20;
inline constexpr uint32_t kGusSilentBytes = 16;       // DRAM 0..15 hold silence
inline constexpr uint16_t kGusTransferBytes = 65528;  // the upload's buffer

extern uint16_t GusPort;
extern uint16_t GusOutputRate;
extern const uint8_t GusPan[4];
extern uint32_t DramNext;

bool GusDetect(uint16_t port);
void GusReset();
void GusDelay();
void GusPoke(uint32_t address, uint8_t value);
uint8_t GusPeek(uint32_t address);
void GusWrite8(uint8_t reg, uint8_t value);
void GusWrite16(uint8_t reg, uint16_t value);
// Copies count bytes from source to DRAM at address, interrupts off meanwhile.
void GusUpload(const uint8_t* source, uint32_t address, uint16_t count);
void GusSelectVoice(uint8_t voice);
// reg is kGusLoopStart, kGusEnd or kGusCurrent; a whole byte address.
void GusSetAddress(uint8_t reg, uint32_t address);
// Period 0 leaves the frequency as it is.
void GusSetPeriod(uint16_t period);
// 0..64; above 64 the card's quiet floor.
void GusSetVolume(uint16_t volume);
// The frequency and volume register values the two above write.
uint16_t GusFrequencyOf(uint16_t period);
uint16_t GusVolumeOf(uint16_t volume);

// Back to program start (part of ResetSound).
void ResetGus();

}  // namespace sound
