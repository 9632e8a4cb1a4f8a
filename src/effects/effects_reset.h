// Every effect's state at once.
#pragma once

namespace effects {

// Every effect back to its program-start state.
void ResetEffects();

}  // namespace effects
