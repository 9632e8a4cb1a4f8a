// The colour table: single entries through the DAC ports, all 256 through the BIOS.
#include "platform/bios_video.h"
#include "platform/machine.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace vga {

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::outp(kDacWriteIndex, index);
  pc::outp(kDacData, red);
  pc::outp(kDacData, green);
  pc::outp(kDacData, blue);
}

void GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  pc::outp(kDacReadIndex, index);
  red = pc::inp(kDacData);
  green = pc::inp(kDacData);
  blue = pc::inp(kDacData);
}

void SetPaletteBlock(const uint8_t* palette) {
  WaitRetrace();
  WaitRetrace();
  pc::bios_set_dac_block(0, 256, palette);
}

}  // namespace vga
