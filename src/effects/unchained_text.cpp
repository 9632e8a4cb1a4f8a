// Unchained VGA: planar pixels, the display start address, and BIOS-font text lines.
#include "effects/unchained_text.h"

#include "effects/greetings_reader.h"
#include "effects/sine_scroller.h"
#include "platform/pc.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace effects {

namespace {

constexpr uint8_t kTextColour = 10;

}  // namespace

void SetUnchainedMode() {
  vga::SetGraphicsMode();
  // Chain-4 and odd/even addressing off, then every write to all four planes.
  pc::outpw(vga::kSequencerIndex, vga::IndexedWrite(vga::kSeqMemoryMode, 0x06));
  pc::outpw(vga::kSequencerIndex, vga::IndexedWrite(vga::kSeqMapMask, 0x0F));
  pc::vram_fill(0, 0, 65536);
  // Byte addressing: double-word mode off, byte mode on.
  pc::outpw(vga::kCrtcIndex, vga::IndexedWrite(vga::kCrtcUnderlineLocation, 0x00));
  pc::outpw(vga::kCrtcIndex, vga::IndexedWrite(vga::kCrtcModeControl, 0xE3));
}

void PutPixelPlanar(uint16_t x, uint16_t y, uint8_t colour) {
  pc::outpw(vga::kSequencerIndex,
            vga::IndexedWrite(vga::kSeqMapMask, static_cast<uint8_t>(1u << (x % 4))));
  pc::vram_write(static_cast<uint16_t>(kUnchainedRowBytes * y + x / 4), colour);
}

void SetDisplayStart(uint16_t address) {
  pc::outpw(vga::kCrtcIndex,
            vga::IndexedWrite(vga::kCrtcStartAddressHigh, static_cast<uint8_t>(address >> 8)));
  pc::outpw(vga::kCrtcIndex,
            vga::IndexedWrite(vga::kCrtcStartAddressLow, static_cast<uint8_t>(address & 0xFF)));
}

void DrawTextLine(uint8_t n, uint16_t y) {
  if (n < 1 || n > kGreetingEntries) return;
  const GreetingEntry& entry = greetingText.GreetingLines[n - 1];
  for (uint16_t i = 1; i <= kDrawnCharacters; ++i) {
    const uint8_t c = entry.characters[i - 1];
    for (uint16_t j = 0; j < 8; ++j) {
      const uint8_t bits = RomFont[c * 8 + j];
      for (uint16_t k = 0; k < 8; ++k) {
        const uint8_t colour = (bits & (0x80 >> k)) ? kTextColour : 0;
        PutPixelPlanar(static_cast<uint16_t>((i - 1) * 8 + k), static_cast<uint16_t>(y + j),
                       colour);
      }
    }
  }
}

}  // namespace effects
