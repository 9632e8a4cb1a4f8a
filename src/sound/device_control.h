// The player's public face: open the output device, start, pause, resume and stop
// the music on the system timer.
#pragma once

#include <cstdint>

namespace sound {

// 0 an 8-bit DAC at an I/O port, 1 Sound Blaster, 2 UltraSound.
bool OpenDevice(uint16_t kind, uint16_t port);
bool StartMusic(uint16_t rate);
void StopMusic();
void PauseMusic();
void ResumeMusic();

}  // namespace sound
