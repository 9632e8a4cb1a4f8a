// The standard register contents of the BIOS video modes and the default DAC
// contents each mode set loads.
#include "platform/vga_internal.h"

namespace pc::vga {

// clang-format off
const ModeRegisters kMode13Registers = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
     0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

// Text modes: underline cursor on rows 14..15 of the 16-row cell.
const ModeRegisters kMode03Registers = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0E, 0x0F, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
     0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

const ModeRegisters kMode01Registers = {
    0x67,
    {0x03, 0x08, 0x03, 0x00, 0x02},
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0E, 0x0F, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
     0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};
// clang-format on

namespace {

// The sixteen colours of the 16-colour modes.
constexpr uint8_t kEgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The colour cube: three intensities, each at three saturations, each a ring of 24
// hues built from five component levels (lowest .. highest).
constexpr uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Level numbers (0..4) of red, green and blue around the hue ring, from blue through
// magenta, red, yellow, green and cyan back towards blue.
constexpr uint8_t kHueRing[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

}  // namespace

std::array<uint8_t, 768> default_dac_256() {
  std::array<uint8_t, 768> dac{};
  int i = 0;
  for (const auto& c : kEgaColours) {
    for (int k = 0; k < 3; ++k) dac[i++] = c[k];
  }
  for (const uint8_t g : kGreys) {
    for (int k = 0; k < 3; ++k) dac[i++] = g;
  }
  for (const auto& levels : kHueLevels) {
    for (const auto& hue : kHueRing) {
      for (int k = 0; k < 3; ++k) dac[i++] = levels[hue[k]];
    }
  }
  return dac;  // the last 8 entries stay black
}

// Entry n of the 64: bits 2, 1, 0 add 42 to red, green, blue; bits 5, 4, 3 add 21.
std::array<uint8_t, 768> default_dac_text() {
  std::array<uint8_t, 768> dac{};
  for (int n = 0; n < 64; ++n) {
    for (int k = 0; k < 3; ++k) {
      const int bit = 2 - k;
      dac[n * 3 + k] = static_cast<uint8_t>(((n >> bit) & 1) * 42 + ((n >> (bit + 3)) & 1) * 21);
    }
  }
  return dac;
}

}  // namespace pc::vga
