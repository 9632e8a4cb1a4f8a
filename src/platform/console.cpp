#include "platform/console.h"
#include "platform/subsystems.h"
namespace pc {
void reset_console(const MachineConfig&) {}
void boot_screen(const MachineConfig&) {}
void con_writeln(std::string_view) {}
}  // namespace pc
