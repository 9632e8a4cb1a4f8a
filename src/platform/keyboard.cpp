#include "platform/subsystems.h"
namespace pc {
void reset_keyboard() {}
}  // namespace pc
