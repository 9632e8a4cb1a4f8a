// The devices a machine has for a configuration, read from the device table: every
// built-in device, and each card its setting asks for.
#include <memory>

#include "platform/device_table.h"
#include "platform/machine.h"

namespace pc {

CardPorts::CardPorts() {
  for (const DeviceDescriptor* device : kDeviceTable) {
    if (!device->built_in() && device->fitted) this->*device->setting = device->default_port;
  }
}

CardPorts CardPorts::none() {
  CardPorts cards;
  for (const DeviceDescriptor* device : kDeviceTable) {
    if (!device->built_in()) (cards.*device->setting).reset();
  }
  return cards;
}

DeviceList devices_for(const MachineConfig& config) {
  DeviceList devices;
  for (const DeviceDescriptor* device : kDeviceTable) {
    if (device->built_in()) {
      devices.push_back(device->make(0));
    } else if (const std::optional<uint16_t> port = config.*device->setting) {
      devices.push_back(device->make(*port));
    }
  }
  return devices;
}

}  // namespace pc
