// The song wait and the looping scene, the two forms every scene ends with.
#include "driver/driver_state.h"
#include "driver/exit_screens.h"
#include "driver/scene_script.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace driver {

void SongWait(const uint16_t& variable, uint16_t value, uint16_t noSoundDelay, bool checkEscape) {
  if (state.MusicOn == 0) {
    if (noSoundDelay > 0) pc::delay_ms(noSoundDelay);
    return;
  }
  // The player moves the variable from its interrupt; the key stays in the buffer.
  for (;;) {
    if (variable == value) break;
    if (pc::key_pressed()) break;
  }
  if (checkEscape) CheckEscape();
}

void LoopingScene(void (*body)(), uint16_t& variable, uint16_t value, uint16_t limit) {
  state.PassCount = 0;
  for (;;) {
    body();
    state.PassCount = static_cast<uint16_t>(state.PassCount + 1);
    if (state.MusicOn == 0 && state.PassCount == limit) variable = value;
    if (variable == value) break;
    if (pc::key_pressed()) break;
  }
  pc::trace("passes", state.PassCount);
  CheckEscape();
}

}  // namespace driver
