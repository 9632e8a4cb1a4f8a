// The BIOS timer handler, its tick count and the midnight flag.
#include "platform/bios_timer.h"

#include "platform/costs.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/subsystems.h"

namespace pc {

namespace {
struct BiosTimerState {
  uint32_t ticks = 0;
  bool midnight = false;
} g_timer;
}  // namespace

void reset_bios_timer() {
  g_timer = {};
  machine().set_vector(8, &bios_timer_handler);
}

void bios_timer_handler() {
  charge_ns(costs::kBiosTickHandler_ns);
  if (++g_timer.ticks >= kTicksPerDay) {
    g_timer.ticks = 0;
    g_timer.midnight = true;
  }
  outp(kPicCommand, kPicEoi);
}

uint32_t bios_tick_count() {
  return g_timer.ticks;
}
void set_bios_tick_count(uint32_t ticks) {
  g_timer.ticks = ticks % kTicksPerDay;
}

bool take_midnight_flag() {
  const bool flag = g_timer.midnight;
  g_timer.midnight = false;
  return flag;
}

}  // namespace pc
