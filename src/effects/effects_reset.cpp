// Puts every effect's state back to how the program starts.
#include "effects/effects_reset.h"

#include "effects/greetings_reader.h"
#include "effects/greetings_scroller.h"
#include "effects/palette_snapshot.h"
#include "effects/pcx_title.h"
#include "effects/ramp_palettes.h"
#include "effects/sine_scroller.h"
#include "effects/starfield.h"

namespace effects {

void ResetEffects() {
  ResetSineScroller();
  ResetPcxTitle();
  ResetStarfield();
  ResetPaletteSnapshot();
  ResetGreetingsReader();
  ResetGreetingsScroller();
  ResetRampPalettes();
}

}  // namespace effects
