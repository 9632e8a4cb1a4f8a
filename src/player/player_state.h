// The player's playback variables, read by the demo driver to time its scenes.
#pragma once

#include <cstdint>

namespace player {

// All 16-bit, 0 at program start. The player's interrupt writes the first four;
// without sound the scene script writes SongPattern and SongPosition itself.
extern uint16_t SongPattern;
extern uint16_t SongPosition;
extern uint16_t SongRow;
extern uint16_t Speed;
extern uint16_t MasterVolume;

void reset_playback_variables();

}  // namespace player
