// The co-processor probe's answer, from the machine's configuration.
#include "platform/coprocessor.h"

#include "platform/machine.h"

namespace pc {

bool coprocessor_present() {
  return machine().config().coprocessor;
}

}  // namespace pc
