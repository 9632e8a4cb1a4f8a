// Setting the timer's rate for the music, restoring it, and resyncing the DOS clock from the
// real-time clock.
#include "sound/timer_control.h"

#include "platform/dos.h"
#include "platform/machine.h"

namespace sound {

namespace {
constexpr uint8_t kLatchChannel0 = 0x00;
}  // namespace

void SetTimerRate(uint16_t rate) {
  SetTimerDivisor(static_cast<uint16_t>(kTimerClock_hz / rate));
}

void SetTimerDivisor(uint16_t divisor) {
  pc::outp(kTimerData, static_cast<uint8_t>(divisor & 0xFF));
  pc::outp(kTimerData, static_cast<uint8_t>(divisor >> 8));
  pc::outp(kTimerCommand, kLatchChannel0);
}

void RestoreTimerRate() {
  pc::outp(kTimerData, 0x00);
  pc::outp(kTimerData, 0x00);
  pc::outp(kTimerCommand, kLatchChannel0);
}

uint8_t FromBcd(uint8_t bcd) {
  const int tens = bcd >> 4;
  return static_cast<uint8_t>(bcd - 16 * tens + 10 * tens);
}

void ResyncClock() {
  const pc::RtcTime time = pc::rtc_read_time();
  const pc::RtcDate date = pc::rtc_read_date();
  const uint16_t year = static_cast<uint16_t>(FromBcd(date.century) * 100 + FromBcd(date.year));
  pc::dos_set_date(year, FromBcd(date.month), FromBcd(date.day));
  pc::dos_set_time(FromBcd(time.hour), FromBcd(time.minute), FromBcd(time.second), 0);
}

}  // namespace sound
