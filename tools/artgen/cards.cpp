// The group's cards in the house style: the two opening cards and the credits.
#include "card_style.h"
#include "pictures.h"
#include "quantize.h"

namespace artgen {

namespace {

// Cards are drawn at kSuper times the screen size. They are averaged down by kSuper, then
// quantized with default options into a palette picture.
Picture finish(const RgbImage& work) {
  Picture pic;
  quantize(downsample(work, kSuper), QuantizeOptions{}, pic);
  return pic;
}

// The emblem style starts from steel but uses a heavier bevel, a gold-sized shadow and stronger
// specular. It keeps steel's shadow strength of 0.7.
BevelStyle emblem_style() {
  BevelStyle s = steel_lettering();
  s.bevel = 2.5 * kSuper;
  s.face = {{0.0, hex(0xE8EEFF)},
            {0.4, hex(0x8898B8)},
            {0.5, hex(0x2A3450)},
            {0.6, hex(0x5A6A90)},
            {1.0, hex(0xC8D4F0)}};
  s.outline = 1.4 * kSuper;
  s.shadow_dx = 4 * kSuper;
  s.shadow_dy = 5 * kSuper;
  s.shadow_blur = 3 * kSuper;
  s.specular = 0.7;
  return s;
}

}  // namespace

Picture make_pr1(const Assets& assets) {
  // Each card passes its own seed (11 to 14), so the plates, grain and rust differ from card to
  // card.
  RgbImage img = riveted_plates(160, 100, 150, 11);
  // The last two arguments are the emblem's top and bottom rows in working pixels. They play the
  // part of the ink box that letter_line gets from render.
  draw_lettering(img, valve_wheel(160, 52, 36), emblem_style(), 12 * kSuper, 92 * kSuper);
  TextLayout big = screen_layout(50, 160, 128);
  // stretch_x 0.86 narrows the nine-letter title so it fits across the plates.
  big.stretch_x = 0.86;
  big.tracking = 0.5 * kSuper;
  letter_line(img, *assets.bold, "IRONVALVE", big, gold_lettering());
  TextLayout small = screen_layout(11, 160, 170);
  small.tracking = 3.5 * kSuper;
  letter_line(img, *assets.bold, "STEAM-POWERED DEMOS", small, steel_lettering());
  return finish(img);
}

Picture make_pr2(const Assets& assets) {
  RgbImage img = riveted_plates(160, 96, 140, 12);
  // The second card's wheel is smaller and higher, which leaves room for the large italic word.
  draw_lettering(img, valve_wheel(160, 46, 20), emblem_style(), 20 * kSuper, 72 * kSuper);
  TextLayout word = screen_layout(58, 160, 112);
  word.tracking = 0.5 * kSuper;
  letter_line(img, *assets.serif_italic, "presents", word, gold_lettering());
  TextLayout small = screen_layout(10, 160, 162);
  small.tracking = 3.5 * kSuper;
  letter_line(img, *assets.bold, "A NEW PRODUCTION", small, steel_lettering());
  return finish(img);
}

}  // namespace artgen

namespace artgen {

namespace {

// One credit: a small steel role over a large gold name.
void credit(RgbImage& img, const Assets& assets, const char* role, const char* name, double y) {
  // The role sits 22 screen pixels above y and the name 6 below it. The credits at 84 and 156 are
  // therefore 72 pixels apart.
  TextLayout small = screen_layout(12, 160, y - 22);
  small.tracking = 4.0 * kSuper;
  letter_line(img, *assets.bold, role, small, steel_lettering());
  TextLayout big = screen_layout(40, 160, y + 6);
  big.tracking = 1.0 * kSuper;
  letter_line(img, *assets.bold, name, big, gold_lettering());
}

}  // namespace

Picture make_made_by(const Assets& assets) {
  RgbImage img = riveted_plates(160, 100, 150, 13);
  // Two small wheels sit at x 28 and 292, mirrored about the centre line at 160.
  draw_lettering(img, valve_wheel(28, 24, 14), emblem_style(), 8 * kSuper, 40 * kSuper);
  draw_lettering(img, valve_wheel(292, 24, 14), emblem_style(), 8 * kSuper, 40 * kSuper);
  TextLayout head = screen_layout(15, 160, 24);
  head.tracking = 3.0 * kSuper;
  letter_line(img, *assets.serif_italic, "made by", head, steel_lettering());
  credit(img, assets, "CODE", "SPROCKET", 84);
  credit(img, assets, "GRAPHICS", "PATINA", 156);
  return finish(img);
}

Picture make_made_by2(const Assets& assets) {
  RgbImage img = riveted_plates(160, 100, 150, 14);
  draw_lettering(img, valve_wheel(28, 24, 14), emblem_style(), 8 * kSuper, 40 * kSuper);
  draw_lettering(img, valve_wheel(292, 24, 14), emblem_style(), 8 * kSuper, 40 * kSuper);
  TextLayout head = screen_layout(15, 160, 24);
  head.tracking = 3.0 * kSuper;
  letter_line(img, *assets.serif_italic, "made by", head, steel_lettering());
  // This card has a single credit; the thanks and the group name fill the space where the second
  // credit would go.
  credit(img, assets, "MUSIC", "BELLOWS", 84);
  TextLayout thanks = screen_layout(13, 160, 150);
  thanks.tracking = 3.0 * kSuper;
  letter_line(img, *assets.bold, "THANKS FOR WATCHING", thanks, steel_lettering());
  TextLayout group = screen_layout(22, 160, 176);
  group.tracking = 2.0 * kSuper;
  letter_line(img, *assets.bold, "IRONVALVE", group, gold_lettering());
  return finish(img);
}

}  // namespace artgen
