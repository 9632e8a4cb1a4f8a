// A Sound Blaster that answers its reset with the ready byte but never takes a byte:
// its write port keeps the busy bit. Waits on it must give up by themselves.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/sb_dsp.h"

namespace testutil {

class StuckDsp final : public pc::Device {
 public:
  explicit StuckDsp(uint16_t base) : base_(base) {}
  void reset() override { bytes_taken = 0; }
  std::string_view title() const override { return "stuck DSP"; }
  std::vector<pc::PortRange> ports() const override { return {{base_, 0x10}}; }
  uint8_t read_port(uint16_t port) override {
    return port == base_ + pc::kSbReadData ? pc::kDspReady : 0xFF;  // always busy
  }
  void write_port(uint16_t port, uint8_t value) override {
    (void)value;
    if (port == base_ + pc::kSbWrite) ++bytes_taken;
  }

  int bytes_taken = 0;  // written to the write port all the same

 private:
  uint16_t base_;
};

}  // namespace testutil
