#include "driver/driver_state.h"

namespace driver {

DriverState state;

void reset() {
  state = DriverState{};
}

}  // namespace driver
