#include "sound/gus_driver.h"

#include "platform/machine.h"

namespace sound {

namespace {

constexpr uint16_t kTimerData = 0x40;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint8_t kTimerRateGenerator = 0x34;  // channel 0, low then high byte, mode 2
constexpr uint8_t kDelayCountByte = 0xB4;      // reload 0xB4B4
constexpr uint8_t kLatchChannel0 = 0x00;
constexpr uint16_t kDelayCounts = 6;  // about 5 microseconds
// The wait gives up after this many readings (a counting timer needs two or three): a
// timer that does not count ends the delay, and the memory test of detection decides.
constexpr int kDelayReadings = 100;
constexpr int kResetDelays = 3001;
constexpr uint8_t kDetectByte = 0x42;
constexpr uint32_t kPeriodClock = 3546836;

uint16_t ReadTimerCount() {
  pc::outp(kTimerCommand, kLatchChannel0);
  const uint8_t low = pc::inp(kTimerData);
  const uint8_t high = pc::inp(kTimerData);
  return static_cast<uint16_t>(low | high << 8);
}

void SetDramAddress(uint32_t address) {
  GusWrite16(kGusDramLow, static_cast<uint16_t>(address));
  GusWrite8(kGusDramHigh, static_cast<uint8_t>(address >> 16));
}

}  // namespace

uint16_t GusPort = 0;
uint16_t GusOutputRate = 0;
const uint8_t GusPan[4] = {4, 12, 12, 4};
uint32_t DramNext = 0;

void ResetGus() {
  GusPort = 0;
  GusOutputRate = 0;
  DramNext = 0;
}

void GusWrite8(uint8_t reg, uint8_t value) {
  pc::outp(static_cast<uint16_t>(GusPort + kGusRegisterSelect), reg);
  pc::outp(static_cast<uint16_t>(GusPort + kGusData8), value);
}

void GusWrite16(uint8_t reg, uint16_t value) {
  pc::outp(static_cast<uint16_t>(GusPort + kGusRegisterSelect), reg);
  pc::outpw(static_cast<uint16_t>(GusPort + kGusData16), value);
}

void GusSelectVoice(uint8_t voice) {
  pc::outp(static_cast<uint16_t>(GusPort + kGusVoiceSelect), voice);
}

void GusPoke(uint32_t address, uint8_t value) {
  SetDramAddress(address);
  pc::outp(static_cast<uint16_t>(GusPort + kGusDramData), value);
}

uint8_t GusPeek(uint32_t address) {
  SetDramAddress(address);
  return pc::inp(static_cast<uint16_t>(GusPort + kGusDramData));
}

void GusUpload(const uint8_t* source, uint32_t address, uint16_t count) {
  const bool wereEnabled = pc::machine().interrupts_enabled();
  pc::cli();
  for (uint32_t i = 0; i < count; ++i) GusPoke(address + i, source[i]);
  if (wereEnabled) pc::sti();
}

void GusDelay() {
  pc::outp(kTimerCommand, kTimerRateGenerator);
  pc::outp(kTimerData, kDelayCountByte);
  pc::outp(kTimerData, kDelayCountByte);
  const uint16_t target = static_cast<uint16_t>(ReadTimerCount() - kDelayCounts);
  for (int readings = 0; readings < kDelayReadings && ReadTimerCount() > target; ++readings) {
  }
}

void GusReset() {
  GusWrite8(kGusReset, kGusMasterReset);
  pc::outp(static_cast<uint16_t>(GusPort + kGusMixControl), kGusMixSetting);
  for (int i = 0; i < kResetDelays; ++i) GusDelay();
  GusWrite8(kGusReset, kGusRunDacIrq);
  for (int v = 0; v < kGusVoices; ++v) {
    GusSelectVoice(static_cast<uint8_t>(v));
    GusWrite8(kGusVoiceControl, kGusVoiceHalt);
    GusWrite8(kGusRampControl, kGusRampHalt);
    GusDelay();
    GusWrite8(kGusVoiceControl, kGusVoiceHalt);
    GusWrite8(kGusRampControl, kGusRampHalt);
  }
}

bool GusDetect(uint16_t port) {
  GusPort = port;
  GusReset();
  GusPoke(0, kDetectByte);
  if (GusPeek(0) != kDetectByte) return false;
  for (int v = 0; v < kGusVoices; ++v) {
    GusSelectVoice(static_cast<uint8_t>(v));
    GusWrite8(kGusVoiceControl, kGusVoiceHalt);
  }
  return true;
}

void GusSetAddress(uint8_t reg, uint32_t address) {
  GusWrite16(reg, static_cast<uint16_t>(address >> 7));
  GusWrite16(static_cast<uint8_t>(reg + 1), static_cast<uint16_t>(address << 9));
}

uint16_t GusFrequencyOf(uint16_t period) {
  return static_cast<uint16_t>(kPeriodClock / GusOutputRate * 512 / period * 2);
}

void GusSetPeriod(uint16_t period) {
  if (period == 0 || GusOutputRate == 0) return;
  GusWrite16(kGusFrequency, GusFrequencyOf(period));
}

uint16_t GusVolumeOf(uint16_t volume) {
  // Five straight pieces over a rising log scale, each starting where the last ends.
  constexpr uint16_t kFloor = 0xAA00;
  const auto piece = [](uint16_t base, uint16_t from, uint16_t step, uint16_t v) {
    return static_cast<uint16_t>(kFloor + base + (v - from) * step);
  };
  if (volume == 0) return 0;
  if (volume <= 15) return piece(0, 0, 0x230, volume);
  if (volume <= 31) return piece(0x2300, 16, 0x110, volume);
  if (volume <= 47) return piece(0x3400, 32, 0x80, volume);
  if (volume <= 58) return piece(0x3C00, 48, 0x60, volume);
  if (volume <= 64) return piece(0x3FC0, 58, 0x48, volume);
  return kFloor;
}

void GusSetVolume(uint16_t volume) {
  GusWrite16(kGusVolume, GusVolumeOf(volume));
}

}  // namespace sound
