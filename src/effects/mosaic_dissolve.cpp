// Mosaic zoom of the title picture, and the curtain dissolve towards a middle band.
#include "effects/mosaic_dissolve.h"

#include "effects/palette_snapshot.h"
#include "platform/pc.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

namespace effects {

namespace {

constexpr uint16_t kGridCells = 20;
constexpr uint16_t kLargestBlock = 19;
constexpr uint16_t kZoomStepDelay_ms = 25;
constexpr uint16_t kLastColumn = 319;
constexpr uint16_t kBelowScreen = 200;  // the undisplayed row under the picture
constexpr uint16_t kMiddleRow = 100;

}  // namespace

void MosaicStep(uint16_t s) {
  uint8_t grid[kGridCells + 1][kGridCells + 1] = {};  // [a][b], 1-based
  for (uint16_t b = 1; b <= kGridCells; ++b) {
    for (uint16_t a = 1; a <= kGridCells; ++a) grid[a][b] = vga::GetPixelSum(a, b);
  }
  for (uint16_t b = 1; b <= kGridCells; ++b) {
    for (uint16_t a = 1; a <= kGridCells; ++a) FillBlock(a, b, grid[a][b], s);
  }
}

void MosaicZoom() {
  const vga::BuiltinPicture picture = vga::TitlePicture();
  vga::ShowPicture(picture.pixels, picture.palette);
  for (uint16_t s = 1; s <= kLargestBlock; ++s) {
    MosaicStep(s);
    pc::delay_ms(kZoomStepDelay_ms);
  }
}

void CurtainDissolve(void (*betweenPhases)()) {
  // Smear: rows run from both edges towards the middle.
  uint16_t bottom = 199;
  uint16_t top = 1;
  do {
    for (uint16_t x = 0; x <= kLastColumn; ++x) {
      FillRect(x, bottom, x, kBelowScreen, vga::GetPixel(x, bottom));
    }
    bottom -= 2;
    for (uint16_t x = 0; x <= kLastColumn; ++x) FillRect(x, 0, x, top, vga::GetPixel(x, top));
    top += 2;
  } while (bottom > kMiddleRow && !pc::key_pressed());

  vga::SetDacEntry(0, 0, 0, 0);
  bottom = 199;
  if (betweenPhases != nullptr) betweenPhases();
  top = 1;

  // Black curtains close in from both edges.
  do {
    for (uint16_t x = 0; x <= kLastColumn; ++x) FillRect(x, bottom, x, kBelowScreen, 0);
    bottom -= 4;
    for (uint16_t x = 0; x <= kLastColumn; ++x) FillRect(x, 0, x, top, 0);
    top += 4;
  } while (bottom > kMiddleRow && !pc::key_pressed());
}

}  // namespace effects
