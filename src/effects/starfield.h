// Starfield: 501 points in a turning cube, integer arithmetic throughout.
#pragma once

#include <cstdint>

namespace effects {

inline constexpr int kStarCount = 501;

struct Star {
  int16_t x, y, z;
};

// A star after the turn.
struct TurnedStar {
  int16_t X, Y, Z;
};

// round(128 * sin(2 * pi * k / 256)).
extern const int16_t SineTable[256];

struct StarfieldState {
  Star Stars[kStarCount] = {};
  // Where each star was drawn last; 0 at program start.
  uint16_t previousX[kStarCount] = {};
  uint16_t previousY[kStarCount] = {};
  uint8_t a1 = 0, a2 = 0, a3 = 0;
};
extern StarfieldState starfield;

int16_t SineOf(uint8_t a);
// The table a quarter turn on, taken modulo 255.
int16_t ShiftedSineOf(uint8_t a);
TurnedStar TurnStar(const Star& star, uint8_t a1, uint8_t a2, uint8_t a3);

// Random stars, the grey DAC entries 0..63 and the angles at 0.
void InitStarfield();
// One frame: after a retrace, each star erased, turned, moved and drawn again.
void StarfieldFrame();

// Stars, last positions and angles back to program start.
void ResetStarfield();

}  // namespace effects
