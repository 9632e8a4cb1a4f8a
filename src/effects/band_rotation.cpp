// Palette band rotation: entries 0..144 of the loaded palette turn 256 steps one way
// and 256 steps back.
#include "effects/band_rotation.h"

#include <cstring>

#include "platform/pc.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

namespace effects {

namespace {

constexpr int kBandLast = 144;
constexpr int kStepsEachWay = 256;
constexpr uint16_t kStepDelay_ms = 1;

void ShowLoadedPalette() {
  for (uint16_t i = 0; i < 256; ++i) {
    const uint8_t* entry = &vga::LoadedPalette[3 * i];
    vga::SetDacEntry(static_cast<uint8_t>(i), entry[0], entry[1], entry[2]);
  }
  pc::delay_ms(kStepDelay_ms);
}

}  // namespace

void BandStepForward() {
  uint8_t* band = vga::LoadedPalette;
  uint8_t saved[3];
  std::memcpy(saved, &band[0], 3);
  for (int i = 1; i <= kBandLast; ++i) std::memcpy(&band[3 * (i - 1)], &band[3 * i], 3);
  std::memcpy(&band[3 * kBandLast], saved, 3);
  ShowLoadedPalette();
}

void BandStepBackward() {
  uint8_t* band = vga::LoadedPalette;
  uint8_t saved[3];
  std::memcpy(saved, &band[3 * kBandLast], 3);
  for (int i = kBandLast - 1; i >= 0; --i) std::memcpy(&band[3 * (i + 1)], &band[3 * i], 3);
  std::memcpy(&band[0], saved, 3);
  ShowLoadedPalette();
}

void PaletteBandRotation() {
  for (int step = 0; step < kStepsEachWay; ++step) BandStepForward();
  for (int step = 0; step < kStepsEachWay; ++step) BandStepBackward();
}

}  // namespace effects
