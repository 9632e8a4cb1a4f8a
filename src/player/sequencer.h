// The tick and row sequencer: moves the song on, starts notes and runs the effects.
#pragma once

#include <cstdint>

#include "player/player_state.h"

namespace player {

// One tick; called by the sample interrupt every SamplesPerTick output samples.
void ProcessTick();

// Applies CurrentCell's sample number and note to channel ch (0..3).
void TriggerNote(int ch);

// Playback back to its start, as StartMusic does before it hooks the timer: the
// first tick then plays row 0 of order 0. Mixing rate dependent values
// (SamplesPerTick, StepTable) are the caller's.
void ResetPlayback();

// The channel's step = the StepTable entry of `period`. Periods below 0 take the
// entry of period 0 (no advance), periods above 1023 the entry of 1023.
inline void SetStep(ChannelState& c, int32_t period) {
  const int32_t p = period < 0 ? 0 : (period >= kPeriods ? kPeriods - 1 : period);
  c.stepInt = state.StepTable.stepInt[p];
  c.stepFrac = state.StepTable.stepFrac[p];
}

}  // namespace player
