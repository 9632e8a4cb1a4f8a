// 8259 programmable interrupt controller (master only): ports 0x20/0x21.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace pc {

inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint16_t kPicData = 0x21;
inline constexpr uint8_t kPicEoi = 0x20;

class Pic final : public Device {
 public:
  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;

  // An edge on IRQ line `irq` (0..7): latched in the request register.
  void raise(uint8_t irq);
  // The same, for the machine's own event loop, which looks at the schedule itself.
  void latch(uint8_t irq) { irr_ = static_cast<uint8_t>(irr_ | (1u << irq)); }
  // The highest-priority request that is unmasked and not blocked by a request in
  // service, as an IRQ number, or -1.
  int deliverable() const {
    const unsigned waiting = irr_ & static_cast<uint8_t>(~imr_);
    if (waiting == 0) return -1;
    const int irq = __builtin_ctz(waiting);
    // A request in service at the same or a higher priority (lower number) blocks it.
    if (isr_ != 0 && __builtin_ctz(isr_) <= irq) return -1;
    return irq;
  }
  // The CPU takes IRQ `irq`: request cleared, in service set.
  void acknowledge(uint8_t irq) {
    irr_ = static_cast<uint8_t>(irr_ & ~(1u << irq));
    isr_ = static_cast<uint8_t>(isr_ | (1u << irq));
  }

  uint8_t mask() const { return imr_; }
  uint8_t in_service() const { return isr_; }
  uint8_t requests() const { return irr_; }

 private:
  // Non-specific end of interrupt: the highest priority (lowest bit) in service ends.
  void end_highest_in_service() {
    isr_ = static_cast<uint8_t>(isr_ & (isr_ - 1u));
    request_after_end();
  }
  // Only a request that waited behind the one just ended can come now.
  void request_after_end() {
    if (irr_ & static_cast<uint8_t>(~imr_)) machine_reschedule();
  }
  static void machine_reschedule();

  uint8_t imr_ = 0;
  uint8_t isr_ = 0;
  uint8_t irr_ = 0;
  bool read_isr_ = false;
};

}  // namespace pc
