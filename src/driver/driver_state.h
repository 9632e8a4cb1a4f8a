// The demo driver's module-level state.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// The three numbers typed on the setup screen; only the port is used.
struct SoundSetupRecord {
  uint16_t port = 0;
  uint16_t irq = 0;
  uint16_t dma = 0;
};

struct DriverState {
  uint8_t MusicOn = 0;  // 1 once the tune has started; never back to 0
  std::string ModuleName;
  SoundSetupRecord SoundSetup;
  uint8_t SetupKey = 0;    // the last key read on the setup screen
  uint16_t PassCount = 0;  // passes of the current looping scene
};

extern DriverState state;

// Back to the program-start state.
void ResetDriver();

}  // namespace driver
