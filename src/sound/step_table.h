// The table that turns a period into a mixer step at the mixing rate.
#pragma once

namespace sound {

// Fills player::state.StepTable for state.MixRate: entry p = floor(floor(3546836 / p)
// * 65536 / MixRate) as 16.16, for p = 1..1023; entry 0 stays 0.
void BuildStepTable();

}  // namespace sound
