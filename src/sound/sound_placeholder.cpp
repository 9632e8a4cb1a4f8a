// Stand-ins until the player and device control land.
#include "sound/device_control.h"
#include "sound/exit_cleanup.h"

namespace sound {
void InstallExitCleanup() {}
bool OpenDevice(uint16_t, uint16_t) { return false; }
bool StartMusic(uint16_t) { return false; }
void StopMusic() {}
void PauseMusic() {}
void ResumeMusic() {}
}  // namespace sound
