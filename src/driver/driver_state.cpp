// The driver's state variables and their reset.
#include "driver/driver_state.h"

namespace driver {

DriverState state;

void ResetDriver() {
  state = DriverState{};
}

}  // namespace driver
