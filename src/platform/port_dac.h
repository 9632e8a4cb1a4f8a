// An 8-bit DAC on one I/O port (a printer-port resistor ladder): each byte written is
// the output level at once, and the data latch reads back what was written last.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/level_output.h"

namespace pc {

class PortDac final : public Device {
 public:
  explicit PortDac(uint16_t port) : port_(port) {}

  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;
  AudioSource* audio_source() override { return output_.source(); }

  uint8_t level() const { return latch_; }

 private:
  uint16_t port_;
  uint8_t latch_ = LevelOutput::kSilence;
  LevelOutput output_{"dac"};
};

}  // namespace pc
