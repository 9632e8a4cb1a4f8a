// Mode switches and the retrace wait.
#include "vga/vga_services.h"

#include "platform/bios_video.h"
#include "platform/machine.h"
#include "vga/vga_ports.h"

namespace vga {

// The layer keeps no state beyond the card itself: nothing to set up.
void InitVga() {}

void SetGraphicsMode() {
  pc::bios_set_mode(0x13);
}

void SetTextMode() {
  pc::bios_set_mode(0x03);
}

// Returns at the start of a vertical retrace, never part-way through one.
void WaitRetrace() {
  while ((pc::inp(kInputStatus) & kVerticalRetrace) != 0) {
  }
  while ((pc::inp(kInputStatus) & kVerticalRetrace) == 0) {
  }
}

}  // namespace vga
