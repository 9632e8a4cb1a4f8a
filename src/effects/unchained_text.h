// The unchained form of the 320x200 256-colour mode: four planes, 80-byte rows, a
// virtual picture of 819.2 rows scrolled through the display start address.
#pragma once

#include <cstdint>

namespace effects {

inline constexpr uint16_t kUnchainedRowBytes = 80;  // 320 pixels, four to a byte address

void SetUnchainedMode();
void PutPixelPlanar(uint16_t x, uint16_t y, uint8_t colour);
void SetDisplayStart(uint16_t address);
// Draws character bytes 1..40 of entry n (1..100) of GreetingLines at rows y..y+7,
// colour 10 on colour 0.
void DrawTextLine(uint8_t n, uint16_t y);

}  // namespace effects
