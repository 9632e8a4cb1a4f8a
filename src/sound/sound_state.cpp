#include "sound/sound_state.h"

#include "sound/exit_cleanup.h"

namespace sound {

SoundState state{};

void ResetSound() {
  state = SoundState{};
  ResetExitCleanup();
}

}  // namespace sound
