#include "platform/dos.h"
#include "platform/subsystems.h"
namespace pc {
void reset_dos(const MachineConfig&) {}
DosTime dos_get_time() { return {}; }
}  // namespace pc
