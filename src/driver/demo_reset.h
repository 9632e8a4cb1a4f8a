// The whole demo's module state at once.
#pragma once

namespace driver {

// Every module of the demo (driver, effects, VGA layer, player, sound) back to its
// program-start state. The virtual PC is not touched: its reset is the host's.
void ResetDemo();

}  // namespace driver
