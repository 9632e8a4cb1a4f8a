// The system timer as the music uses it: its rate, and the DOS clock that stands
// still while the music owns the timer interrupt.
#pragma once

#include <cstdint>

namespace sound {

// Timer channel 0 at 1193182 / rate Hz (the count takes effect at the end of the
// running period; the counting mode stays as the BIOS set it).
void SetTimerRate(uint16_t rate);
// The same with the count itself (1193182 / count Hz).
void SetTimerDivisor(uint16_t divisor);
// Back to the standard 18.2 Hz.
void RestoreTimerRate();
// Sets the DOS date and time from the real-time clock.
void ResyncClock();
// The value of a packed-BCD byte.
uint8_t FromBcd(uint8_t bcd);

}  // namespace sound
