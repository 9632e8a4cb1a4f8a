// A fresh machine in graphics mode with every effect back at its program-start state,
// and free views of the screen and the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "driver/demo_reset.h"
#include "machine_fixture.h"
#include "platform/pc.h"
#include "player/player_state.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

class EffectsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    driver::ResetDemo();
    vga::SetGraphicsMode();
  }
};

namespace effects_test {

using Rgb = std::array<uint8_t, 3>;

inline Rgb Dac(uint8_t index) {
  const auto dac = pc::dac_contents();
  return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

// The byte at offset `offset` of the chained 64 KB window, without charging time.
inline uint8_t ScreenByte(uint16_t offset) {
  return pc::plane_byte(offset & 3, offset >> 2);
}
inline uint8_t ScreenPixel(int x, int y) {
  return ScreenByte(static_cast<uint16_t>(y * 320 + x));
}

// The 64000 visible bytes of the chained window.
inline std::vector<uint8_t> Screen() {
  std::vector<uint8_t> pixels(64000);
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = ScreenByte(static_cast<uint16_t>(i));
  return pixels;
}

// Pixel (x, y) of the unchained virtual picture: byte 80y + x/4 of plane x mod 4.
inline uint8_t PlanarPixel(int x, int y) {
  return pc::plane_byte(x & 3, static_cast<uint16_t>(80 * y + x / 4));
}

// Whether bit (7 - k) of row r of character c is set in the 8x8 BIOS font.
inline bool FontBit(const uint8_t* font, uint8_t c, int r, int k) {
  return (font[c * 8 + r] & (0x80 >> k)) != 0;
}

}  // namespace effects_test
