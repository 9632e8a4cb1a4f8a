// Drawing the box-drawing characters, the pointers and the dark shade by rule.
#include "drawn_glyphs.h"

#include <algorithm>
#include <cstdlib>

namespace fontgen {

namespace {

constexpr int kLastColumn = 7;
constexpr uint8_t kFirstBox = 0xB3;
constexpr uint8_t kLastBox = 0xDA;

// The arms of each box character, in code order from 0xB3: the line going up,
// down, left and right from the middle, 0 for none, 1 single, 2 double.
struct Arms {
  int up, down, left, right;
};
constexpr Arms kBoxArms[kLastBox - kFirstBox + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // B3..B7
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // B8..BC
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // BD..C1
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C2..C6
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // C7..CB
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // CC..D0
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // D1..D5
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // D6..DA
};

class Canvas {
 public:
  explicit Canvas(int height) : rows_(static_cast<size_t>(height), 0) {}
  void row_span(int row, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) rows_[static_cast<size_t>(row)] |= 0x80 >> x;
  }
  // A two-pixel-wide vertical stroke from `left` over rows y0..y1.
  void stroke(int left, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) row_span(y, left, left + 1);
  }
  Glyph glyph() const { return rows_; }

 private:
  Glyph rows_;
};

int first_set_row(const Glyph& g) {
  for (size_t r = 0; r < g.size(); ++r)
    if (g[r] != 0) return static_cast<int>(r);
  return -1;
}

}  // namespace

std::optional<BoxStrokes> find_box_strokes(const Glyph& horizontal, const Glyph& vertical) {
  const int row = first_set_row(horizontal);
  if (row < 2 || vertical.empty() || vertical[0] == 0) return std::nullopt;
  int column = 0;
  while (!(vertical[0] & (0x80 >> column))) ++column;
  if (column < 1 || column + 3 > kLastColumn) return std::nullopt;
  return BoxStrokes{row, column};
}

bool is_box_drawing(uint8_t code) {
  return code >= kFirstBox && code <= kLastBox;
}

// Single lines meet in the middle. Double lines nest: where a double line turns
// or branches, its inner stroke stops at the inner stroke of the other line and
// its outer stroke runs on to the other line's outer stroke. A single line that
// meets a double one crosses it when it goes on beyond it, and otherwise stops
// at the double line's far stroke (a corner) or near stroke (a branch).
Glyph draw_box(uint8_t code, int height, BoxStrokes strokes) {
  const Arms a = kBoxArms[code - kFirstBox];
  const int last = height - 1;
  const int single_left = strokes.column;
  const int left_stroke = strokes.column - 1;  // columns of the double vertical line
  const int right_stroke = strokes.column + 2;
  const int single_row = strokes.row;
  const int top_row = strokes.row - 2;  // rows of the double horizontal line
  const int bottom_row = strokes.row;
  const int vertical = std::max(a.up, a.down);
  const int horizontal = std::max(a.left, a.right);
  Canvas c(height);

  if (vertical == 1) {
    int y0 = single_row;
    int y1 = single_row;
    if (horizontal == 2) {
      const bool crossed = a.left != 0 && a.right != 0;
      y0 = crossed ? bottom_row : top_row;
      y1 = crossed ? top_row : bottom_row;
    }
    c.stroke(single_left, a.up != 0 ? 0 : y0, a.down != 0 ? last : y1);
  }
  if (horizontal == 1) {
    int x0 = single_left;
    int x1 = single_left + 1;
    if (vertical == 2) {
      const bool crossed = a.up != 0 && a.down != 0;
      x0 = crossed ? right_stroke : left_stroke;
      x1 = crossed ? left_stroke + 1 : right_stroke + 1;
    }
    c.row_span(single_row, a.left != 0 ? 0 : x0, a.right != 0 ? kLastColumn : x1);
  }
  if (vertical == 2 && horizontal != 2) {
    const int y0 = a.up != 0 ? 0 : single_row;
    const int y1 = a.down != 0 ? last : single_row;
    c.stroke(left_stroke, y0, y1);
    c.stroke(right_stroke, y0, y1);
  }
  if (horizontal == 2 && vertical != 2) {
    const int x0 = a.left != 0 ? 0 : single_left;
    const int x1 = a.right != 0 ? kLastColumn : single_left + 1;
    c.row_span(top_row, x0, x1);
    c.row_span(bottom_row, x0, x1);
  }
  if (vertical == 2 && horizontal == 2) {
    // Each stroke is cut where an arm leaves on its side; otherwise it is an
    // outer stroke and runs between the other line's outer strokes.
    const struct { int row, arm; } lines[] = {{top_row, a.up}, {bottom_row, a.down}};
    for (const auto& line : lines) {
      if (line.arm != 0) {
        if (a.left != 0) c.row_span(line.row, 0, left_stroke + 1);
        if (a.right != 0) c.row_span(line.row, right_stroke, kLastColumn);
      } else {
        c.row_span(line.row, a.left != 0 ? 0 : left_stroke,
                   a.right != 0 ? kLastColumn : right_stroke + 1);
      }
    }
    const struct { int column, arm; } columns[] = {{left_stroke, a.left}, {right_stroke, a.right}};
    for (const auto& column : columns) {
      if (column.arm != 0) {
        if (a.up != 0) c.stroke(column.column, 0, top_row);
        if (a.down != 0) c.stroke(column.column, bottom_row, last);
      } else {
        c.stroke(column.column, a.up != 0 ? 0 : top_row, a.down != 0 ? last : bottom_row);
      }
    }
  }
  return c.glyph();
}

bool is_pointer(uint8_t code) {
  return code == 0x10 || code == 0x11 || code == 0x1E || code == 0x1F;
}

// Solid triangles. Right and left: rows one pixel wide at the top and bottom,
// growing to a base of 7 pixels at the middle row, over 7 rows in the 8-row
// cell and 13 in the 16-row cell. Up and down: two pixels at the point, one
// more each side per step of height / 8 rows, ending in a full-width base
// two steps deep.
Glyph draw_pointer(uint8_t code, int height) {
  Canvas c(height);
  if (code == 0x10 || code == 0x11) {
    const int half = height == 8 ? 3 : 6;
    const int middle = height == 8 ? 3 : 7;
    for (int row = middle - half; row <= middle + half; ++row) {
      const int width = 1 + (half - std::abs(row - middle)) * 6 / half;
      if (code == 0x10) {
        c.row_span(row, 0, width - 1);
      } else {
        c.row_span(row, kLastColumn - width, kLastColumn - 1);
      }
    }
  } else {
    const int step = height / 8;
    for (int k = 0; k < 5; ++k) {
      const int reach = std::min(k, 3);  // pixels either side of the two-pixel point
      for (int r = 0; r < step; ++r) {
        const int row = code == 0x1E ? step * (1 + k) + r : height - step * (3 + k) + r;
        c.row_span(row, 3 - reach, 4 + reach);
      }
    }
  }
  return c.glyph();
}

Glyph dark_shade_from_light(const Glyph& light) {
  Glyph dark = light;
  for (uint8_t& row : dark) row = static_cast<uint8_t>(~row);
  return dark;
}

}  // namespace fontgen
