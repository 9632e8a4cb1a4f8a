// The fixed running order of the demo: 26 scenes from the first picture to the
// credits.
#pragma once

#include <cstdint>

namespace driver {

// Runs every scene in order; ends the program at the closing credits.
[[noreturn]] void RunSceneScript();

// The two ways a scene waits.
//
// Song wait: with music, polls until `variable` equals `value` or a key is waiting,
// then runs CheckEscape unless told not to. Without music there is neither poll nor
// CheckEscape, only a delay of `noSoundDelay` ms (0: no wait at all).
void SongWait(const uint16_t& variable, uint16_t value, uint16_t noSoundDelay,
              bool checkEscape = true);

// Looping scene: runs `body` until `variable` equals `value` or a key is waiting,
// testing after each whole pass; without music the `limit`-th pass stores `value`
// into `variable` itself. Then CheckEscape.
void LoopingScene(void (*body)(), uint16_t& variable, uint16_t value, uint16_t limit);

}  // namespace driver
