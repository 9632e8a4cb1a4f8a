// Pictures from file pairs: name + ".Irv" (64000 raw pixels) and name + ".Pal" (768
// bytes of 6-bit palette). Pixels first, palette last.
#include "vga/pictures.h"

#include "platform/dos.h"
#include "platform/vga.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace vga {

uint8_t LoadedPalette[768] = {};

void LoadPicture(const std::string& name) {
  // Pixels straight onto the screen, in whatever colours the DAC holds now.
  pc::FileHandle file = pc::open_or_fail(name + ".Irv");
  pc::read_to_vram_or_fail(file, 0, kScreenBytes);
  pc::dos_close(file);

  file = pc::open_or_fail(name + ".Pal");
  pc::read_or_fail(file, LoadedPalette, kPaletteBytes);
  pc::dos_close(file);

  WaitRetrace();
  SetPaletteBlock(LoadedPalette);
}

void ShowPicture(const uint8_t* pixels, const uint8_t* palette) {
  pc::vram_write_block(0, pixels, kScreenBytes);
  WaitRetrace();
  SetPaletteBlock(palette);
}

}  // namespace vga
