// The interrupt controller's ports, mask, in-service register and end of interrupt.
#include "platform/pic.h"

#include "platform/device_table.h"
#include "platform/machine.h"

namespace pc {

std::string_view Pic::title() const {
  return kPicDevice.title;
}

std::vector<PortRange> Pic::ports() const {
  return kPicDevice.ports_at(0);
}

void Pic::reset() {
  imr_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade, COM ports unmasked
  isr_ = 0;
  irr_ = 0;
  read_isr_ = false;
}

uint8_t Pic::read_port(uint16_t port) {
  if (port == kPicData) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::write_port(uint16_t port, uint8_t value) {
  // The non-specific end of interrupt first: every interrupt handler ends with one.
  if (value == kPicEoi && port == kPicCommand) {
    end_highest_in_service();
    return;
  }
  if (port == kPicData) {
    imr_ = value;
    machine().reschedule();
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose which register port 0x20 reads
    if (value & 0x02) read_isr_ = (value & 0x01) != 0;
    return;
  }
  if ((value & 0x18) == 0x00) {    // OCW2: end of interrupt
    if ((value & 0xE0) == 0x20) {  // non-specific, with other bits 0..2 than kPicEoi
      isr_ = static_cast<uint8_t>(isr_ & (isr_ - 1u));
    } else if ((value & 0xE0) == 0x60) {  // specific EOI
      isr_ = static_cast<uint8_t>(isr_ & ~(1u << (value & 7)));
    }
    request_after_end();
  }
  // ICW1..ICW4 initialisation is not modelled: the BIOS set-up is fixed.
}

void Pic::machine_reschedule() {
  machine().reschedule();
}

void Pic::raise(uint8_t irq) {
  latch(irq);
  machine().reschedule();
}

}  // namespace pc
