// Puts the driver, the effects, the VGA services, the player and the sound side back to their
// power-on state.
#include "driver/demo_reset.h"

#include "driver/driver_state.h"
#include "effects/effects_reset.h"
#include "player/player_state.h"
#include "sound/sound_state.h"
#include "vga/vga_services.h"

namespace driver {

void ResetDemo() {
  ResetDriver();
  effects::ResetEffects();
  vga::ResetVga();
  player::ResetPlayer();
  sound::ResetSound();
}

}  // namespace driver
