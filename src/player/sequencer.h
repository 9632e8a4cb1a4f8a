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

// The period the output plays for `period`: below 0 counts as 0 (no advance),
// above 1023 as 1023.
inline int32_t PlayablePeriod(int32_t period) {
  return period < 0 ? 0 : (period >= kPeriods ? kPeriods - 1 : period);
}

// The channel's step = the StepTable entry of `period` (made playable).
inline void SetStep(ChannelState& c, int32_t period) {
  const int32_t p = PlayablePeriod(period);
  c.stepInt = state.StepTable.stepInt[p];
  c.stepFrac = state.StepTable.stepFrac[p];
}

// Where the tick hands its results to the output. The sequencer and the effects are
// the same for every device; what reaches the sound differs, and the output device
// chooses these operations once, before playback starts. The defaults feed the
// software mixer (the channel's sample, position, step and SamplesPerTick).
struct TickOps {
  // Before the channel's cell is read; everything up to the next call is for ch.
  void (*beginChannel)(int ch);
  // A note is struck on ch: TriggerNote has set sample, note and period.
  void (*strikeNote)(int ch);
  // The pitch of channel c is now `period` (any value, see PlayablePeriod).
  void (*setPitch)(ChannelState& c, int32_t period);
  // The sample-offset effect with parameter xx on ch.
  void (*sampleOffset)(int ch, uint8_t xx);
  // The tempo effect, xx >= 32.
  void (*setTempo)(uint8_t xx);
  // After every channel's mixVolume has been computed.
  void (*endTick)();
};

// The operations of the software mixer.
extern const TickOps kMixerTickOps;

// The operations in force (kMixerTickOps until an output device chooses others).
extern const TickOps* TickOutput;

// Sets the pitch of channel c through the operations in force.
inline void SetPitch(ChannelState& c, int32_t period) {
  TickOutput->setPitch(c, period);
}

}  // namespace player
