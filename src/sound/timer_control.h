// The system timer as the music uses it: its rate, and the DOS clock that stands
// still while the music owns the timer interrupt.
#pragma once

#include <cstdint>

namespace sound {

// The timer's input clock, and the ports of its channel 0 and of its commands.
inline constexpr uint32_t kTimerClock_hz = 1193182;
inline constexpr uint16_t kTimerData = 0x40;
inline constexpr uint16_t kTimerCommand = 0x43;

// Timer channel 0 at kTimerClock_hz / rate Hz (the count takes effect at the end of the
// running period; the counting mode stays as the BIOS set it).
void SetTimerRate(uint16_t rate);
// The same with the count itself (kTimerClock_hz / count Hz).
void SetTimerDivisor(uint16_t divisor);
// Back to the standard 18.2 Hz.
void RestoreTimerRate();
// Sets the DOS date and time from the real-time clock.
void ResyncClock();
// The value of a packed-BCD byte.
uint8_t FromBcd(uint8_t bcd);

}  // namespace sound
