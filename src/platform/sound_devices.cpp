#include "platform/subsystems.h"
namespace pc {
void reset_sound_devices(const MachineConfig&) {}
}  // namespace pc
