// Drawing the contact sheet and the previews.
#include "contact_sheet.h"

#include <algorithm>

#include "file_io.h"

namespace artgen {

namespace {

// A cell is 332 pixels wide and 294 high: an 18 label, a 240 picture, a 24 strip and a 12 gap.
constexpr int kTileW = 320;
constexpr int kPictureH = 240;  // 200 rows shown at 4:3
constexpr int kLabelH = 18;
constexpr int kStripH = 24;
constexpr int kGap = 12;
constexpr int kColumns = 3;

// Pixels are stored as row-major RGB, 3 bytes each. put ignores points off the canvas, so tiles
// and strips may be drawn past the edge.
struct Canvas {
  int width;
  int height;
  std::vector<uint8_t> rgb;
  void put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
};

// A 6-bit value becomes 8 bits by repeating its top bits in the low bits. For example, 63 gives
// 255 and 32 gives 130.
uint8_t expand(uint8_t v6) {
  return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}

void put_entry(Canvas& c, int x, int y, const SheetItem& item, int index) {
  // The palette holds 256 entries of 3 bytes, so index must lie in 0..255.
  const uint8_t* p = &item.palette[static_cast<size_t>(index) * 3];
  c.put(x, y, expand(p[0]), expand(p[1]), expand(p[2]));
}

// Scales a picture into a box, keeping a 4:3 look for full-screen pictures.
void draw_picture(Canvas& c, int x0, int y0, int box_w, int box_h, const SheetItem& item) {
  for (int y = 0; y < box_h; ++y) {
    // Sampling is nearest-neighbour. For example, box row 239 of 240 picks source row 239*200/240
    // = 199.
    const int sy = y * item.height / box_h;
    for (int x = 0; x < box_w; ++x) {
      const int sx = x * item.width / box_w;
      put_entry(c, x0 + x, y0 + y, item, item.pixels[static_cast<size_t>(sy) * item.width + sx]);
    }
  }
}

}  // namespace

void write_contact_sheet(const std::filesystem::path& path, const std::vector<SheetItem>& items,
                         const FontFace& label_font) {
  // The number of rows is rounded up, so 7 items take 3 rows.
  const int rows = (static_cast<int>(items.size()) + kColumns - 1) / kColumns;
  const int cell_w = kTileW + kGap;
  const int cell_h = kLabelH + kPictureH + kStripH + kGap;
  Canvas c{kColumns * cell_w + kGap, rows * cell_h + kGap, {}};
  // The whole sheet starts as grey 40, which is also the label's background.
  c.rgb.assign(static_cast<size_t>(c.width) * c.height * 3, 40);
  for (size_t n = 0; n < items.size(); ++n) {
    const SheetItem& item = items[n];
    const int x0 = kGap + static_cast<int>(n % kColumns) * cell_w;
    const int y0 = kGap + static_cast<int>(n / kColumns) * cell_h;
    TextLayout layout;
    layout.size = 13;
    layout.aspect = 1.0;
    layout.cx = kTileW / 2.0;
    layout.cy = kLabelH / 2.0;
    const Mask label = label_font.render(item.label, layout, kTileW, kLabelH);
    for (int y = 0; y < kLabelH; ++y)
      for (int x = 0; x < kTileW; ++x) {
        // The mask blends the label from grey 40 up to 255.
        const auto v = static_cast<uint8_t>(40 + label.at(x, y) * 215);
        c.put(x0 + x, y0 + y, v, v, v);
      }
    // Full-screen pictures fill the 4:3 box; smaller images (the font) are
    // scaled by a whole factor and centred.
    if (item.height == 200) {
      draw_picture(c, x0, y0 + kLabelH, kTileW, kPictureH, item);
    } else {
      // Small images (the font): crop to what is drawn and enlarge to the tile.
      SheetItem cropped = item;
      // used is one past the rightmost non-zero column. It starts at 1, so an all-zero image still
      // has a width to divide by.
      int used = 1;
      for (int y = 0; y < item.height; ++y)
        for (int x = 0; x < item.width; ++x)
          if (item.pixels[static_cast<size_t>(y) * item.width + x] != 0)
            used = std::max(used, x + 1);
      cropped.width = used;
      cropped.pixels.clear();
      for (int y = 0; y < item.height; ++y)
        for (int x = 0; x < used; ++x)
          cropped.pixels.push_back(item.pixels[static_cast<size_t>(y) * item.width + x]);
      const int w = kTileW;
      // The cropped width fills 320, and the height is stretched by the same 6/5 that turns 200
      // rows into 240, capped at 240. For example, 256 used columns and 32 rows give h = 48.
      const int h = std::min(kPictureH, item.height * kTileW * 6 / (used * 5));
      for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kTileW; ++x) c.put(x0 + x, y0 + kLabelH + y, 0, 0, 0);
      draw_picture(c, x0, y0 + kLabelH + (kPictureH - h) / 2, w, h, cropped);
    }
    // Palette strip: 32 x 8 entries.
    for (int e = 0; e < 256; ++e) {
      // Each palette entry is a 10x3 block, so 32 columns span the 320 tile width.
      const int ex = x0 + (e % 32) * 10;
      const int ey = y0 + kLabelH + kPictureH + 2 + (e / 32) * 3;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 10; ++i) put_entry(c, ex + i, ey + j, item, e);
    }
  }
  write_png(path, c.width, c.height, c.rgb);
}

void write_preview(const std::filesystem::path& path, const SheetItem& item) {
  // A full-screen picture previews at 640x480. Any other image is tripled in width and scaled by 3
  // * 6/5 in height, the same stretch.
  const int w = item.height == 200 ? 640 : item.width * 3;
  const int h = item.height == 200 ? 480 : item.height * 3 * 6 / 5;
  Canvas c{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
  draw_picture(c, 0, 0, w, h, item);
  write_png(path, c.width, c.height, c.rgb);
}

}  // namespace artgen
