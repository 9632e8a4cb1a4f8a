// An 8-bit DAC on one I/O port (a printer-port resistor ladder): each byte written
// is the output level at once.
#include "platform/device.h"
#include "platform/machine.h"
#include "platform/sound_device_parts.h"
#include "platform/sound_devices.h"

namespace pc {

namespace {

class PortDac final : public Device {
 public:
  void reset() override {
    latch_ = LevelOutput::kSilence;
    output_.reset();
  }
  // The data latch reads back what was written last.
  uint8_t read_port(uint16_t port) override {
    (void)port;
    return latch_;
  }
  void write_port(uint16_t port, uint8_t value) override {
    (void)port;
    latch_ = value;
    output_.set(value);
  }
  uint8_t level() const { return latch_; }
  AudioSource* source() { return output_.source(); }

 private:
  uint8_t latch_ = LevelOutput::kSilence;
  LevelOutput output_{"dac"};
};

struct PortDacState {
  PortDac dac;
  bool present = false;
} g_port_dac;

}  // namespace

void reset_port_dac(const MachineConfig& config) {
  g_port_dac.dac.reset();
  g_port_dac.present = config.dac_port.has_value();
  if (!g_port_dac.present) return;
  machine().add_device(&g_port_dac.dac);
  machine().map_ports(*config.dac_port, 1, &g_port_dac.dac);
}

AudioSource* port_dac_audio_source() {
  return g_port_dac.present ? g_port_dac.dac.source() : nullptr;
}

bool port_dac_present() {
  return g_port_dac.present;
}
uint8_t port_dac_level() {
  return g_port_dac.dac.level();
}

}  // namespace pc
