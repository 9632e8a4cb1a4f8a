#include "platform/subsystems.h"
namespace pc {
void reset_video(const MachineConfig&) {}
}  // namespace pc
