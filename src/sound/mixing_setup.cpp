// The samples per tick and the step table for a mixing rate.
#include "sound/mixing_setup.h"

#include "player/player_state.h"
#include "sound/sound_state.h"
#include "sound/step_table.h"

namespace sound {

namespace {
constexpr uint16_t kTicksPerSecond = 50;  // at tempo 125
}  // namespace

void PrepareMixing(uint16_t rate) {
  state.MixRate = rate;
  player::state.SamplesPerTick = static_cast<uint16_t>(rate / kTicksPerSecond);
  player::state.BaseSamplesPerTick = player::state.SamplesPerTick;
  BuildStepTable();
}

}  // namespace sound
