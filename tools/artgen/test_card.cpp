// "Test": a test card with a round window onto a chequered spiral tunnel. The
// tunnel is drawn in the cyclic band of entries 0..144, which the scene rotates,
// so it flows; the card around it uses the still entries 145..255.
#include <cmath>

#include "card_style.h"
#include "dither.h"
#include "dmath.h"
#include "lettering.h"
#include "pictures.h"
#include "quantize.h"
#include "shapes.h"

namespace artgen {

namespace {

constexpr int kBand = 145;  // entries 0..144 rotate
constexpr double kCx = 160.0;
constexpr double kCy = 100.0;
constexpr double kWindow = 79.0;  // display pixels
constexpr double kHole = 9.0;     // the far end of the tunnel

// One turn of the band: black, through blue, cyan, white, gold and red, back to black.
Rgb band_colour(double t) {
  static const std::vector<GradientStop> stops = {
      {0.0, hex(0x000000)},  {0.10, hex(0x080C3C)}, {0.24, hex(0x1840C8)}, {0.37, hex(0x30D0F0)},
      {0.48, hex(0xF0FFFF)}, {0.58, hex(0xFFE060)}, {0.70, hex(0xF07018)}, {0.82, hex(0xB01858)},
      {0.92, hex(0x380838)}, {1.0, hex(0x000000)}};
  return gradient(stops, t);
}

// Position in the band of the tunnel at a screen point (cyclic, in turns).
double tunnel_phase(double u, double v) {
  const double dx = u - kCx;
  const double dy = (v - kCy) * kPixelAspect;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double angle = datan2(dy, dx) / kTwoPi + 0.5;  // 0..1
  const double depth = 260.0 / std::fmax(r, 1.0);
  // A slow twist, and alternate sectors half a band apart: a chequered spiral.
  const double rings = depth * 0.55 + angle;
  const int sector = static_cast<int>(std::floor(fract(angle * 6.0 + depth * 0.12) * 2.0));
  return fract(rings + 0.5 * sector);
}

RgbImage card() {
  RgbImage img(kScreenWidth, kScreenHeight);
  static const uint32_t kBars[8] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000,
                                    0xC000C0, 0xC00000, 0x0000C0, 0x101010};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const double u = x + 0.5;
      const double v = y + 0.5;
      // Grey field with a white grid of squares as the monitor shows them.
      Rgb c = hex(0x5A5E68) * (0.9 + 0.2 * (v / 200.0));
      const double gx = std::fabs(fract(u / 20.0 + 0.5) - 0.5) * 20.0;
      const double gy = std::fabs(fract(v * kPixelAspect / 20.0 + 0.5) - 0.5) * 20.0;
      if (gx < 0.6 || gy < 0.6) c = hex(0xE8E8E8);
      // Colour bars on top, a grey scale below.
      if (y >= 6 && y < 26 && x >= 24 && x < 296) c = hex(kBars[(x - 24) / 34]);
      if (y >= 176 && y < 194 && x >= 24 && x < 296) {
        const double level = ((x - 24) / 34) / 7.0;
        c = Rgb{level, level, level};
      }
      // Registration circles left and right: black and white quadrants.
      for (double cx : {36.0, 284.0}) {
        const double dx = u - cx;
        const double dy = (v - kCy) * kPixelAspect;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 22.0) c = ((dx < 0) != (dy < 0)) ? hex(0xF0F0F0) : hex(0x101010);
        if (r >= 22.0 && r < 24.0) c = hex(0x202020);
      }
      img.at(x, y) = c;
    }
  return img;
}

}  // namespace

Picture make_test(const Assets& assets) {
  // The still parts, drawn at working resolution for the bevels and lettering.
  RgbImage work(kWorkWidth, kWorkHeight);
  const RgbImage base = card();
  for (int y = 0; y < kWorkHeight; ++y)
    for (int x = 0; x < kWorkWidth; ++x) work.at(x, y) = base.at(x / kSuper, y / kSuper);
  const Mask bezel = mask_from_sdf(kWorkWidth, kWorkHeight, [](double x, double y) {
    const double r = sd_circle(x, y, kCx * kSuper, kCy * kSuper * kPixelAspect, 0.0);
    return std::fabs(r - (kWindow + 4.0) * kSuper) - 5.0 * kSuper;
  });
  BevelStyle steel = steel_lettering();
  steel.bevel = 4.0 * kSuper;
  steel.outline = 1.5 * kSuper;
  steel.shadow_dx = 4 * kSuper;
  steel.shadow_dy = 4 * kSuper;
  steel.shadow_blur = 3 * kSuper;
  draw_lettering(work, bezel, steel, (kCy - 75) * kSuper, (kCy + 75) * kSuper);
  TextLayout caption = screen_layout(11, 160, 185);
  caption.tracking = 3.0 * kSuper;
  BevelStyle label = steel_lettering();
  label.face = {{0.0, hex(0xFFF0A0)}, {0.5, hex(0xF0A020)}, {1.0, hex(0xA04010)}};
  letter_line(work, *assets.bold, "IRONVALVE TEST CARD", caption, label);
  RgbImage still = downsample(work, kSuper);

  // Which pixels belong to the tunnel window.
  std::vector<bool> window(kScreenPixels, false);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const double dx = x + 0.5 - kCx;
      const double dy = (y + 0.5 - kCy) * kPixelAspect;
      window[static_cast<size_t>(y) * kScreenWidth + x] = dx * dx + dy * dy < kWindow * kWindow;
    }
  // The still palette is chosen from the card alone: paint the window grey first.
  for (int i = 0; i < kScreenPixels; ++i)
    if (window[static_cast<size_t>(i)]) still.px[static_cast<size_t>(i)] = hex(0x5A5E68);
  Picture pic;
  quantize(still, QuantizeOptions{kBand, 256 - kBand, 0.8}, pic);
  for (int i = 0; i < kBand; ++i) pic.set_entry(i, to_colour6(band_colour(i / double(kBand))));

  // The tunnel, dithered along the band; the far end fades into the still black.
  int black = kBand;
  for (int i = kBand; i < 256; ++i) {
    const Colour6 c = pic.entry(i);
    const Colour6 b = pic.entry(black);
    if (c.r + c.g + c.b < b.r + b.g + b.b) black = i;
  }
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (!window[static_cast<size_t>(y) * kScreenWidth + x]) continue;
      const double u = x + 0.5;
      const double v = y + 0.5;
      const double dx = u - kCx;
      const double dy = (v - kCy) * kPixelAspect;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (smoothstep(kHole, kHole * 2.4, r) < bayer8(x, y)) {
        pic.at(x, y) = static_cast<uint8_t>(black);
        continue;
      }
      const double phase = tunnel_phase(u, v) * kBand + bayer8(x, y) - 0.5;
      int index = static_cast<int>(std::floor(phase)) % kBand;
      if (index < 0) index += kBand;
      pic.at(x, y) = static_cast<uint8_t>(index);
    }
  return pic;
}

}  // namespace artgen
