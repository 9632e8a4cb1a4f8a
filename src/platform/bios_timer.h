// The BIOS timer tick: the default handler on vector 8 counts the DOS time of day
// (0040:006Ch) at 18.2 Hz and acknowledges the interrupt.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr uint32_t kTicksPerDay = 0x1800B0;

void bios_timer_handler();
uint32_t bios_tick_count();
void set_bios_tick_count(uint32_t ticks);
// The midnight flag (0040:0070h): set when the count wraps, cleared by whoever reads it.
bool take_midnight_flag();

}  // namespace pc
