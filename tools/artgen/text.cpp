// A line of text rendered into a mask through FreeType.
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "dmath.h"

namespace artgen {

struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FontFace::FontFace(const std::string& path) : impl_(new Impl) {
  if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("FreeType init failed");
  if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) {
    FT_Done_FreeType(impl_->library);
    delete impl_;
    throw std::runtime_error("cannot open font " + path);
  }
}

FontFace::~FontFace() {
  FT_Done_Face(impl_->face);
  FT_Done_FreeType(impl_->library);
  delete impl_;
}

Mask FontFace::render(const std::string& text, const TextLayout& layout, int width, int height,
                      InkBox* box) const {
  FT_Face face = impl_->face;
  const FT_F26Dot6 char_w = round_to_int(layout.size * layout.stretch_x * 64.0);
  const FT_F26Dot6 char_h = round_to_int(layout.size / layout.aspect * 64.0);
  FT_Set_Char_Size(face, char_w, char_h, 72, 72);
  FT_Matrix shear{0x10000, static_cast<FT_Fixed>(round_to_int(layout.shear * 65536.0)), 0, 0x10000};
  FT_Set_Transform(face, &shear, nullptr);

  // Lay the glyphs out on a scratch canvas large enough for any line we draw.
  const int scratch_w = width * 3;
  const int scratch_h = height * 3;
  std::vector<uint8_t> scratch(static_cast<size_t>(scratch_w) * scratch_h, 0);
  long pen_x = static_cast<long>(width) * 64;  // 26.6
  const int baseline = height * 2;
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &kern);
      pen_x += kern.x;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int ox = static_cast<int>(pen_x >> 6) + slot->bitmap_left;
    const int oy = baseline - slot->bitmap_top;
    for (unsigned int r = 0; r < bm.rows; ++r) {
      for (unsigned int c = 0; c < bm.width; ++c) {
        const int x = ox + static_cast<int>(c);
        const int y = oy + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= scratch_w || y >= scratch_h) continue;
        uint8_t& dst = scratch[static_cast<size_t>(y) * scratch_w + x];
        dst = std::max(dst, bm.buffer[r * static_cast<unsigned>(bm.pitch) + c]);
      }
    }
    pen_x += slot->advance.x + round_to_int(layout.tracking * 64.0);
    previous = glyph;
  }

  InkBox ink{scratch_w, scratch_h, 0, 0};
  for (int y = 0; y < scratch_h; ++y)
    for (int x = 0; x < scratch_w; ++x)
      if (scratch[static_cast<size_t>(y) * scratch_w + x] != 0) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  Mask out(width, height);
  if (ink.right <= ink.left) return out;
  const int dx = round_to_int(layout.cx - (ink.left + ink.right) / 2.0);
  const int dy = round_to_int(layout.cy - (ink.top + ink.bottom) / 2.0);
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x) {
      const int tx = x + dx;
      const int ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
      out.at(tx, ty) = scratch[static_cast<size_t>(y) * scratch_w + x] / 255.0;
    }
  if (box != nullptr) *box = {ink.left + dx, ink.top + dy, ink.right + dx, ink.bottom + dy};
  return out;
}

}  // namespace artgen
