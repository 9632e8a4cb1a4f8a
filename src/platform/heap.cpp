#include "platform/subsystems.h"
namespace pc {
void reset_heap(const MachineConfig&) {}
}  // namespace pc
