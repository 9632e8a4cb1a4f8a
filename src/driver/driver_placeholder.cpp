#include "driver/ironvalve.h"

namespace driver {
void ProgramMain() {}
}  // namespace driver
