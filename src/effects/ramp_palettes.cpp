// Computed ramp palettes: four grey ramps shifted 10 levels per pass, and a blue ramp
// whose base climbs 10 levels per pass.
#include "effects/ramp_palettes.h"

#include <array>
#include <cmath>

#include "vga/vga_services.h"

namespace effects {

RampState ramps;

namespace {

constexpr long double kBlueDivisor = 1.306122449L;
constexpr uint16_t kBlueEntries = 64;

void SetGreys(uint16_t offset) {
  for (uint16_t i = 1; i <= 256; ++i) {
    const auto level = static_cast<uint8_t>(i + offset);
    vga::SetDacEntry(static_cast<uint8_t>(i), level, level, level);
  }
}

// The rounded quotients i / 1.306122449 for i = 1..64, worked out once: the cycling
// pass runs thousands of times a second with music.
const std::array<uint16_t, kBlueEntries + 1>& BlueSteps() {
  static const std::array<uint16_t, kBlueEntries + 1> steps = [] {
    std::array<uint16_t, kBlueEntries + 1> table{};
    for (uint16_t i = 1; i <= kBlueEntries; ++i) {
      table[i] = static_cast<uint16_t>(std::nearbyint(i / kBlueDivisor));
    }
    return table;
  }();
  return steps;
}

void SetBlues(uint16_t base) {
  const auto& steps = BlueSteps();
  for (uint16_t i = 1; i <= kBlueEntries; ++i) {
    const auto redGreen = static_cast<uint8_t>(base + i / 3);
    const uint16_t blueStep = steps[i];
    const auto blue = static_cast<uint8_t>(base + 5 + blueStep);
    vga::SetDacEntry(static_cast<uint8_t>(i), redGreen, redGreen, blue);
  }
}

}  // namespace

void SetGreyRamp() {
  SetGreys(0);
}

void GreyRampPass() {
  SetGreys(ramps.greyOffset);
  ramps.greyOffset += 10;
}

void SetBlueRamp() {
  SetBlues(10);
}

void BlueRampPass() {
  SetBlues(ramps.blueBase);
  ramps.blueBase += 10;
}

void ResetRampPalettes() {
  ramps = {};
}

}  // namespace effects
