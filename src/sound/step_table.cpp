// Building the period-to-step table for the mixing rate.
#include "sound/step_table.h"

#include <cstdint>

#include "player/player_state.h"
#include "sound/sound_state.h"

namespace sound {

namespace {
constexpr uint64_t kAmigaClock_hz = 3546836;  // period p plays at this / p bytes a second
}

void BuildStepTable() {
  player::StepTableData& table = player::state.StepTable;
  for (uint32_t p = 1; p < player::kPeriods; ++p) {
    const uint64_t bytesPerSecond = kAmigaClock_hz / p;
    const uint64_t step = (bytesPerSecond << 16) / state.MixRate;
    table.stepInt[p] = static_cast<uint16_t>(step >> 16);
    table.stepFrac[p] = static_cast<uint16_t>(step & 0xFFFF);
  }
}

}  // namespace sound
