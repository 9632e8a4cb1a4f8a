// The sound side's state and its reset.
#include "sound/sound_state.h"

#include "sound/exit_cleanup.h"
#include "sound/gus_driver.h"

namespace sound {

SoundState state{};

void ResetSound() {
  state = SoundState{};
  ResetExitCleanup();
  ResetGus();
}

}  // namespace sound
