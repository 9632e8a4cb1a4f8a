// The ROM fonts as a VGA card draws them: every code page 437 character has a
// glyph of its own, the double box lines are double, and the box characters'
// arms meet their neighbours' at the same rows and columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts.h"

namespace {

struct Font {
  const char* name;
  const uint8_t* data;
  int rows;
  const uint8_t* glyph(int code) const { return data + code * rows; }
  bool same(int a, int b) const { return std::equal(glyph(a), glyph(a) + rows, glyph(b)); }
};

const Font kFonts[] = {{"8x8", pc::fonts::kFont8x8, 8}, {"8x16", pc::fonts::kFont8x16, 16}};

// On a VGA card only these three draw alike: all blank.
bool blank_on_vga(int code) {
  return code == 0x00 || code == 0x20 || code == 0xFF;
}

std::string hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

TEST(RomFont, GlyphsThatDifferOnAVgaCardDifferHere) {
  // Pairs a console font tends to draw with one glyph.
  const std::pair<int, int> confusable[] = {
      {0xC4, 0xCD}, {0xB3, 0xBA}, {0xDA, 0xC9}, {0xBF, 0xBB}, {0xC0, 0xC8}, {0xD9, 0xBC},
      {0xC3, 0xCC}, {0xB4, 0xB9}, {0xC2, 0xCB}, {0xC1, 0xCA}, {0xC5, 0xCE}, {0xDA, 0xD5},
      {0xDA, 0xD6}, {0xC5, 0xD7}, {0xC5, 0xD8}, {0x1A, 0x10}, {0x1B, 0x11}, {0x18, 0x1E},
      {0x19, 0x1F}, {0xB0, 0xB2}, {0xB1, 0xB2}, {0x07, 0xF9}, {0xF9, 0xFA},
  };
  for (const Font& font : kFonts) {
    SCOPED_TRACE(font.name);
    for (const auto& [a, b] : confusable) {
      SCOPED_TRACE(testing::Message() << hex(a) << " and " << hex(b));
      EXPECT_FALSE(font.same(a, b)) << font.name << ": " << hex(a) << " and " << hex(b);
    }
    for (int a = 0; a < 256; ++a) {
      for (int b = a + 1; b < 256; ++b) {
        if (blank_on_vga(a) && blank_on_vga(b)) {
          EXPECT_TRUE(font.same(a, b)) << font.name << ": " << hex(a) << " and " << hex(b);
        } else {
          EXPECT_FALSE(font.same(a, b)) << font.name << ": " << hex(a) << " and " << hex(b);
        }
      }
    }
  }
}

// The line leaving each box character upwards, downwards, to the left and to
// the right: 0 none, 1 single, 2 double.
struct BoxArms {
  int code, up, down, left, right;
};
constexpr BoxArms kBoxArms[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Bit 7 of every row (the leftmost column) or bit 0 (the rightmost), as a mask of rows.
uint32_t column_of(const Font& font, int code, uint8_t bit) {
  uint32_t rows = 0;
  for (int r = 0; r < font.rows; ++r)
    if (font.glyph(code)[r] & bit) rows |= 1u << r;
  return rows;
}

// The runs of set pixels in one row, left to right, as (first column, width).
std::vector<std::pair<int, int>> strokes_in(uint8_t row) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < 8; ++x) {
    if (!(row & (0x80 >> x))) continue;
    int width = 1;
    while (x + width < 8 && (row & (0x80 >> (x + width)))) ++width;
    runs.push_back({x, width});
    x += width;
  }
  return runs;
}

TEST(RomFont, DoubleLinesAreTwoStrokesWithAGap) {
  for (const Font& font : kFonts) {
    SCOPED_TRACE(font.name);
    const uint8_t* single_h = font.glyph(0xC4);
    const uint8_t* double_h = font.glyph(0xCD);
    std::vector<int> single_rows;
    std::vector<int> double_rows;
    for (int r = 0; r < font.rows; ++r) {
      if (single_h[r] != 0) single_rows.push_back(r);
      if (double_h[r] != 0) double_rows.push_back(r);
      EXPECT_TRUE(single_h[r] == 0 || single_h[r] == 0xFF) << "row " << r;
      EXPECT_TRUE(double_h[r] == 0 || double_h[r] == 0xFF) << "row " << r;
    }
    EXPECT_EQ(single_rows.size(), 1u);
    ASSERT_EQ(double_rows.size(), 2u);
    EXPECT_EQ(double_rows[1] - double_rows[0], 2) << "no one-row gap between the lines";

    const uint8_t* single_v = font.glyph(0xB3);
    const uint8_t* double_v = font.glyph(0xBA);
    for (int r = 0; r < font.rows; ++r) {
      EXPECT_EQ(single_v[r], single_v[0]);
      EXPECT_EQ(double_v[r], double_v[0]);
    }
    EXPECT_EQ(strokes_in(single_v[0]).size(), 1u);
    const auto strokes = strokes_in(double_v[0]);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[1].first - (strokes[0].first + strokes[0].second), 1)
        << "no one-column gap between the strokes";
  }
}

TEST(RomFont, BoxCharactersMeetTheirNeighboursAtTheSameRowsAndColumns) {
  for (const Font& font : kFonts) {
    SCOPED_TRACE(font.name);
    const int last = font.rows - 1;
    // What each kind of arm looks like where it leaves the cell.
    const uint32_t horizontal_at_edge[3] = {0, column_of(font, 0xC4, 0x80),
                                            column_of(font, 0xCD, 0x80)};
    const uint8_t vertical_at_edge[3] = {0, font.glyph(0xB3)[0], font.glyph(0xBA)[0]};
    for (const BoxArms& box : kBoxArms) {
      SCOPED_TRACE(hex(box.code));
      const uint8_t* g = font.glyph(box.code);
      EXPECT_EQ(column_of(font, box.code, 0x80), horizontal_at_edge[box.left])
          << hex(box.code) << " left edge";
      EXPECT_EQ(column_of(font, box.code, 0x01), horizontal_at_edge[box.right])
          << hex(box.code) << " right edge";
      EXPECT_EQ(g[0], vertical_at_edge[box.up]) << hex(box.code) << " top edge";
      EXPECT_EQ(g[last], vertical_at_edge[box.down]) << hex(box.code) << " bottom edge";
    }
  }
}

TEST(RomFont, PointersAreSolidTrianglesPointingTheirWay) {
  struct Pointer {
    int code;
    bool horizontal;  // right or left, else up or down
    bool tip_first;   // the tip in the first row or column (left or up)
  };
  const Pointer pointers[] = {
      {0x10, true, false}, {0x11, true, true}, {0x1E, false, true}, {0x1F, false, false}};
  for (const Font& font : kFonts) {
    for (const Pointer& p : pointers) {
      SCOPED_TRACE(std::string(font.name) + " " + hex(p.code));
      // The triangle cut into lines across its axis: each a single run of ink,
      // growing from a tip of one or two pixels to a base of six or more.
      const int lines = p.horizontal ? 8 : font.rows;
      const int length = p.horizontal ? font.rows : 8;
      auto ink = [&](int line, int along) {
        const int row = p.horizontal ? along : line;
        const int column = p.horizontal ? line : along;
        return (font.glyph(p.code)[row] & (0x80 >> column)) != 0;
      };
      std::vector<int> widths;
      for (int i = 0; i < lines; ++i) {
        const int line = p.tip_first ? i : lines - 1 - i;
        int count = 0;
        int runs = 0;
        for (int a = 0; a < length; ++a) {
          if (!ink(line, a)) continue;
          ++count;
          if (a == 0 || !ink(line, a - 1)) ++runs;
        }
        if (count == 0) continue;
        EXPECT_EQ(runs, 1) << "line " << line << " is not solid";
        widths.push_back(count);
      }
      ASSERT_GE(widths.size(), 4u);
      EXPECT_LE(widths.front(), 2);
      EXPECT_GE(widths.back(), 6);
      for (size_t i = 1; i < widths.size(); ++i) EXPECT_GE(widths[i], widths[i - 1]) << i;
    }
  }
}

}  // namespace
