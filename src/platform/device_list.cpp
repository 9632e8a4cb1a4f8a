// The devices a machine has for a configuration. A new device is its class and one
// line here.
#include <memory>

#include "platform/gus.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_dac.h"
#include "platform/sb_dsp.h"
#include "platform/vga.h"

namespace pc {

DeviceList devices_for(const MachineConfig& config) {
  DeviceList devices;
  devices.push_back(std::make_unique<Pic>());
  devices.push_back(std::make_unique<Pit>());
  devices.push_back(std::make_unique<VgaCard>());
  if (config.sb_port) devices.push_back(std::make_unique<SbDsp>(*config.sb_port));
  if (config.dac_port) devices.push_back(std::make_unique<PortDac>(*config.dac_port));
  if (config.gus_port) devices.push_back(std::make_unique<GusCard>(*config.gus_port));
  return devices;
}

}  // namespace pc
