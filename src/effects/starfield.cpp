// Starfield: stars moving through a cube that turns about three axes, drawn as grey
// pixels straight into display memory.
#include "effects/starfield.h"

#include "platform/pc.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace effects {

const int16_t SineTable[256] = {
    0,    3,    6,    9,    13,   16,   19,   22,   25,   28,   31,   34,   37,   40,   43,   46,
    49,   52,   55,   58,   60,   63,   66,   68,   71,   74,   76,   79,   81,   84,   86,   88,
    91,   93,   95,   97,   99,   101,  103,  105,  106,  108,  110,  111,  113,  114,  116,  117,
    118,  119,  121,  122,  122,  123,  124,  125,  126,  126,  127,  127,  127,  128,  128,  128,
    128,  128,  128,  128,  127,  127,  127,  126,  126,  125,  124,  123,  122,  122,  121,  119,
    118,  117,  116,  114,  113,  111,  110,  108,  106,  105,  103,  101,  99,   97,   95,   93,
    91,   88,   86,   84,   81,   79,   76,   74,   71,   68,   66,   63,   60,   58,   55,   52,
    49,   46,   43,   40,   37,   34,   31,   28,   25,   22,   19,   16,   13,   9,    6,    3,
    0,    -3,   -6,   -9,   -13,  -16,  -19,  -22,  -25,  -28,  -31,  -34,  -37,  -40,  -43,  -46,
    -49,  -52,  -55,  -58,  -60,  -63,  -66,  -68,  -71,  -74,  -76,  -79,  -81,  -84,  -86,  -88,
    -91,  -93,  -95,  -97,  -99,  -101, -103, -105, -106, -108, -110, -111, -113, -114, -116, -117,
    -118, -119, -121, -122, -122, -123, -124, -125, -126, -126, -127, -127, -127, -128, -128, -128,
    -128, -128, -128, -128, -127, -127, -127, -126, -126, -125, -124, -123, -122, -122, -121, -119,
    -118, -117, -116, -114, -113, -111, -110, -108, -106, -105, -103, -101, -99,  -97,  -95,  -93,
    -91,  -88,  -86,  -84,  -81,  -79,  -76,  -74,  -71,  -68,  -66,  -63,  -60,  -58,  -55,  -52,
    -49,  -46,  -43,  -40,  -37,  -34,  -31,  -28,  -25,  -22,  -19,  -16,  -13,  -9,   -6,   -3,
};

StarfieldState starfield;

namespace {

constexpr int32_t kProjectionDistance = 250;
constexpr int32_t kCentreOffsetX = 0;
constexpr int32_t kCentreOffsetY = 0;
constexpr int32_t kScreenCentreX = 160;
constexpr int32_t kScreenCentreY = 100;
constexpr int16_t kCubeHalf = 125;
constexpr int16_t kSpeed = 15;

// (a * b - c * d) / 128 in 16-bit arithmetic, the division truncating.
int16_t Mix(int16_t a, int16_t b, int16_t c, int16_t d) {
  return static_cast<int16_t>(static_cast<int16_t>(a * b - c * d) / 128);
}

uint16_t Project(int16_t offset, int16_t coordinate, int16_t depth, int32_t centre) {
  const int32_t numerator = offset * static_cast<int32_t>(depth) - coordinate * kProjectionDistance;
  return static_cast<uint16_t>(numerator / (depth - kProjectionDistance) + centre);
}

void Plot(uint16_t x, uint16_t y, uint8_t colour) {
  if (y < 200 && x < 320) pc::vram_write(static_cast<uint16_t>(y * 320 + x), colour);
}

void WaitRetraceEnd() {
  while ((pc::inp(vga::kInputStatus) & vga::kVerticalRetrace) == 0) {
  }
  while ((pc::inp(vga::kInputStatus) & vga::kVerticalRetrace) != 0) {
  }
}

}  // namespace

int16_t SineOf(uint8_t a) {
  return SineTable[a];
}
int16_t ShiftedSineOf(uint8_t a) {
  return SineTable[(a + 192) % 255];
}

TurnedStar TurnStar(const Star& s, uint8_t a1, uint8_t a2, uint8_t a3) {
  const int16_t u = Mix(ShiftedSineOf(a2), s.x, SineOf(a2), s.z);
  const int16_t v = Mix(ShiftedSineOf(a3), s.y, SineOf(a3), u);
  const int16_t w = Mix(SineOf(a2), s.x, static_cast<int16_t>(-ShiftedSineOf(a2)), s.z);
  TurnedStar t;
  t.X = Mix(SineOf(a3), s.y, static_cast<int16_t>(-ShiftedSineOf(a3)), u);
  t.Y = Mix(SineOf(a1), w, static_cast<int16_t>(-ShiftedSineOf(a1)), v);
  t.Z = Mix(ShiftedSineOf(a1), w, SineOf(a1), v);
  return t;
}

void InitStarfield() {
  pc::randomize();
  for (Star& s : starfield.Stars) {
    s.x = static_cast<int16_t>(pc::random(250) - kCubeHalf);
    s.y = static_cast<int16_t>(pc::random(250) - kCubeHalf);
    s.z = static_cast<int16_t>(pc::random(250) - kCubeHalf);
  }
  for (uint16_t i = 0; i < 64; ++i) {
    const auto level = static_cast<uint8_t>(i);
    vga::SetDacEntry(level, level, level, level);
  }
  starfield.a1 = starfield.a2 = starfield.a3 = 0;
}

void StarfieldFrame() {
  WaitRetraceEnd();
  for (int n = 0; n < kStarCount; ++n) {
    Star& s = starfield.Stars[n];
    Plot(starfield.previousX[n], starfield.previousY[n], 0);
    const TurnedStar t = TurnStar(s, starfield.a1, starfield.a2, starfield.a3);
    const uint16_t x = Project(kCentreOffsetX, t.X, t.Z, kScreenCentreX);
    const uint16_t y = Project(kCentreOffsetY, t.Y, t.Z, kScreenCentreY);
    starfield.previousX[n] = x;
    starfield.previousY[n] = y;
    Plot(x, y, static_cast<uint8_t>(30 + (t.Z >> 3)));  // Z / 8 rounded down
    s.z = static_cast<int16_t>(s.z + kSpeed);
    if (s.z > kCubeHalf) s.z = -kCubeHalf;
  }
  ++starfield.a1;
  ++starfield.a2;
  ++starfield.a3;
}

void ResetStarfield() {
  starfield = {};
}

}  // namespace effects
