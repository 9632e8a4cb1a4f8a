// Code page 437 to UTF-8 and back, and the ROM font's glyphs for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/fonts.h"

namespace {

TEST(Cp437Test, BytesBecomeUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xCD", "\u2550"},
      {"A\x01z", "A\u263Az"},
      {"\x7F\x80\xFF", "\u2302\u00C7\u00A0"},
      {"\xDB\xB0", "\u2588\u2591"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cp437));
    EXPECT_EQ(pc::cp437_to_utf8(c.cp437), c.utf8);
  }
}

TEST(Cp437Test, UnicodeMapsBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(pc::unicode_to_cp437(pc::cp437_to_unicode(static_cast<uint8_t>(code))), code);
  }
  EXPECT_EQ(pc::unicode_to_cp437(U'\u20AC'), 0);  // the euro sign is not in the code page
}

bool blank(const uint8_t* glyph, int rows) {
  return std::all_of(glyph, glyph + rows, [](uint8_t b) { return b == 0; });
}

TEST(RomFontTest, GlyphsFollowTheCodePage) {
  struct Font {
    const uint8_t* data;
    int rows;
  };
  for (const Font font : {Font{pc::fonts::kFont8x8, 8}, Font{pc::fonts::kFont8x16, 16}}) {
    SCOPED_TRACE(testing::Message() << "8x" << font.rows << " font");
    EXPECT_TRUE(blank(font.data, font.rows));                   // code 0
    EXPECT_TRUE(blank(font.data + 32 * font.rows, font.rows));  // space
    for (const int code : {0x41, 0x7A, 0x01, 0x03, 0xB1, 0xC4, 0xE1}) {
      SCOPED_TRACE(testing::Message() << "code " << std::hex << code);
      EXPECT_FALSE(blank(font.data + code * font.rows, font.rows)) << code;
    }
    const uint8_t* full = font.data + 219 * font.rows;
    EXPECT_TRUE(std::all_of(full, full + font.rows, [](uint8_t b) { return b == 0xFF; }));
    // Upper half block: set rows then clear rows.
    const uint8_t* upper = font.data + 223 * font.rows;
    EXPECT_EQ(upper[0], 0xFF);
    EXPECT_EQ(upper[font.rows - 1], 0x00);
  }
}

}  // namespace
