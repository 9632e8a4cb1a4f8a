// Unchained VGA: planar pixels, the display start address, and BIOS-font text lines.
#include "effects/unchained_text.h"

#include "effects/greetings_reader.h"
#include "effects/sine_scroller.h"
#include "platform/pc.h"

namespace effects {

namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kCrtc = 0x3D4;
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kTextColour = 10;
constexpr uint16_t kRowBytes = 80;

}  // namespace

void SetUnchainedMode() {
  pc::bios_set_mode(0x13);
  pc::outpw(kSequencer, 0x0604);  // memory mode: chain-4 and odd/even off
  pc::outpw(kSequencer, 0x0F02);  // map mask: all four planes
  pc::vram_fill(0, 0, 65536);
  pc::outpw(kCrtc, 0x0014);  // underline location: double-word addressing off
  pc::outpw(kCrtc, 0xE317);  // mode control: byte addressing
}

void PutPixelPlanar(uint16_t x, uint16_t y, uint8_t colour) {
  pc::outpw(kSequencer, static_cast<uint16_t>((1u << (x % 4)) << 8 | kMapMask));
  pc::vram_write(static_cast<uint16_t>(kRowBytes * y + x / 4), colour);
}

void SetDisplayStart(uint16_t address) {
  pc::outpw(kCrtc, static_cast<uint16_t>((address & 0xFF00) | kStartAddressHigh));
  pc::outpw(kCrtc, static_cast<uint16_t>((address & 0x00FF) << 8 | kStartAddressLow));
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
