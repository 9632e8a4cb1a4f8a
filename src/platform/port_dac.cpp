// The port DAC's latch and output.
#include "platform/port_dac.h"

#include "platform/device_table.h"

namespace pc {

std::string_view PortDac::title() const {
  return kDacDevice.title;
}

std::vector<PortRange> PortDac::ports() const {
  return kDacDevice.ports_at(port_);
}

void PortDac::reset() {
  latch_ = LevelOutput::kSilence;
  output_.reset();
}

uint8_t PortDac::read_port(uint16_t port) {
  (void)port;
  return latch_;
}

void PortDac::write_port(uint16_t port, uint8_t value) {
  (void)port;
  latch_ = value;
  output_.set(value);
}

}  // namespace pc
