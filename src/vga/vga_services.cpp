// Mode switches, the retrace wait, and the layer's start-up and reset.
#include "vga/vga_services.h"

#include <cstring>

#include "platform/bios_video.h"
#include "platform/machine.h"
#include "vga/pictures.h"
#include "vga/vga_ports.h"

namespace vga {

// Nothing to set up: the card itself is in the state the BIOS left.
void InitVga() {}

// The layer's one piece of state is the palette of the last picture loaded.
void ResetVga() {
  std::memset(LoadedPalette, 0, sizeof LoadedPalette);
}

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
