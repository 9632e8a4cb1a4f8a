#include "sound/dsp.h"

#include "platform/machine.h"
#include "platform/runtime.h"

namespace sound {

namespace {
constexpr int kResetRetries = 100;

void PulseReset(uint16_t basePort) {
  pc::outp(static_cast<uint16_t>(basePort + kDspResetOffset), 1);
  pc::delay_ms(1);
  pc::outp(static_cast<uint16_t>(basePort + kDspResetOffset), 0);
  pc::delay_ms(1);
}
}  // namespace

bool ResetDsp(uint16_t basePort) {
  for (int retries = 0;; ++retries) {
    PulseReset(basePort);
    if (pc::inp(static_cast<uint16_t>(basePort + kDspReadOffset)) == kDspReadyByte) return true;
    if (retries == kResetRetries) return false;
  }
}

bool WriteDsp(uint16_t writePort, uint8_t value) {
  if (!WaitDspReady(writePort)) return false;
  pc::outp(writePort, value);
  return true;
}

}  // namespace sound
