// Puts every effect's state back to how the program starts.
#include <cstring>

#include "effects/effects.h"
#include "effects/greetings_reader.h"
#include "effects/greetings_scroller.h"
#include "effects/palette_snapshot.h"
#include "effects/pcx_title.h"
#include "effects/ramp_palettes.h"
#include "effects/sine_scroller.h"
#include "effects/starfield.h"

namespace effects {

void ResetEffects() {
  RomFont = nullptr;
  std::memset(WaveTable, 0, sizeof WaveTable);
  scroller = {};
  title = {};
  starfield = {};
  std::memset(SavedPalette, 0, sizeof SavedPalette);
  greetingText = {};
  greetings = {};
  ramps = {};
}

}  // namespace effects
