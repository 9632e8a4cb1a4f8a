// Scan-out: the picture the monitor shows, from display memory, the CRTC addressing,
// the attribute controller and the DAC; and the text screen as characters.
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/fonts.h"
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc {

namespace {

constexpr uint64_t kCharBlinkFrames = 32;    // characters with the blink bit: on, then off
constexpr uint64_t kCursorBlinkFrames = 16;  // the cursor: on, then off
constexpr uint8_t kLineGraphicsFirst = 0xC0;
constexpr uint8_t kLineGraphicsLast = 0xDF;

struct Rgb {
  uint8_t r, g, b;
};

Rgb dac_rgb(uint8_t index) {
  const vga::State& s = vga::state();
  const int i = (index & s.dac_pel_mask) * 3;
  return {vga::expand6(s.dac[i]), vga::expand6(s.dac[i + 1]), vga::expand6(s.dac[i + 2])};
}

// 256 colours: each byte of scan-out gives four pixels, one from each plane. Rows follow
// each other at the offset register's distance from the start address; chained, the
// window covers the first 16 KB of each plane and the address wraps there.
void render_graphics(Frame& out) {
  const vga::State& s = vga::state();
  out.width = vga::kGraphicsWidth;
  out.height = vga::kGraphicsHeight;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const uint32_t wrap = vga::chained() ? (vga::kPlaneSize / 4 - 1) : (vga::kPlaneSize - 1);
  // Each colour as the bytes R, G, B, 0: a pixel is stored as four bytes, the fourth
  // overwritten by the next pixel (the frame's last pixel takes three).
  std::array<std::array<uint8_t, 4>, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = dac_rgb(static_cast<uint8_t>(i));
    colours[i] = {c.r, c.g, c.b, 0};
  }
  uint32_t row_address = vga::start_address();
  const int stride = vga::row_stride();
  uint8_t* p = out.rgb.data();
  const int groups = out.width / 4;
  for (int y = 0; y < out.height; ++y) {
    // Four pixels per address: byte `address` of planes 0..3, side by side in memory.
    // The frame's last group is left for after the loop.
    const int whole = y + 1 < out.height ? groups : groups - 1;
    for (int x = 0; x < whole; ++x, p += 12) {
      const uint8_t* four = &s.memory[4 * ((row_address + static_cast<uint32_t>(x)) & wrap)];
      std::memcpy(p, colours[four[0]].data(), 4);
      std::memcpy(p + 3, colours[four[1]].data(), 4);
      std::memcpy(p + 6, colours[four[2]].data(), 4);
      std::memcpy(p + 9, colours[four[3]].data(), 4);
    }
    if (whole < groups) {
      const uint8_t* four = &s.memory[4 * ((row_address + static_cast<uint32_t>(whole)) & wrap)];
      for (int plane = 0; plane < 4; ++plane, p += 3) {
        std::memcpy(p, colours[four[plane]].data(), 3);
      }
    }
    row_address += static_cast<uint32_t>(stride);
  }
}

// The screen cell under the hardware cursor and its lines, or none when the cursor is
// disabled, empty (start below end) or in the off half of its blink.
struct Cursor {
  bool shown = false;
  int column = 0, row = 0, first_line = 0, last_line = 0;
};

Cursor find_cursor() {
  const vga::State& s = vga::state();
  Cursor c;
  const uint8_t start = s.crtc[vga::kCrtcCursorStart];
  c.first_line = start & 0x1F;
  c.last_line = s.crtc[vga::kCrtcCursorEnd] & 0x1F;
  if ((start & vga::kCursorDisable) || c.first_line > c.last_line) return c;
  if ((frames_begun() % kCursorBlinkFrames) >= kCursorBlinkFrames / 2) return c;
  const int stride = vga::row_stride();
  const int cell = static_cast<uint16_t>(vga::cursor_location() - vga::start_address());
  if (stride <= 0) return c;
  c.row = cell / stride;
  c.column = cell % stride;
  c.shown = c.row < vga::kTextRows && c.column < vga::columns();
  return c;
}

// A cell's line of nine pixels is stored as two 16-byte pieces: the first four pixels
// (and four bytes the second piece overwrites), then from the fourth pixel's blue byte
// to the ninth pixel. Each piece is the foreground where its mask is set, the
// background elsewhere.
static_assert(vga::kCellWidth == 9,
              "a line of a cell is 27 bytes: two 16-byte pieces, 11 bytes apart");
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Mask16 = std::array<uint8_t, 16>;

// The first piece's masks, by pixels 0..3 as bits 3..0.
constexpr std::array<Mask16, 16> kHeadMasks = [] {
  std::array<Mask16, 16> masks{};
  for (int bits = 0; bits < 16; ++bits) {
    for (int byte = 0; byte < 12; ++byte) {
      if ((bits & (8 >> (byte / 3))) != 0) masks[bits][byte] = 0xFF;
    }
  }
  return masks;
}();

// The second piece's masks, by pixels 3..8 as bits 5..0: byte 0 is pixel 3's blue.
constexpr std::array<Mask16, 64> kTailMasks = [] {
  std::array<Mask16, 64> masks{};
  for (int bits = 0; bits < 64; ++bits) {
    for (int byte = 0; byte < 16; ++byte) {
      const int pixel = byte == 0 ? 0 : (byte - 1) / 3 + 1;  // counted from pixel 3
      if ((bits & (32 >> pixel)) != 0) masks[bits][byte] = 0xFF;
    }
  }
  return masks;
}();

inline Bytes16 load16(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A colour's R, G, B over and over, as the first piece holds it and as the second,
// which begins with blue.
struct CellColour {
  Bytes16 head, tail;
};

void render_text(Frame& out) {
  const vga::State& s = vga::state();
  const int cols = vga::columns();
  out.width = cols * vga::kCellWidth;
  out.height = vga::kTextRows * vga::kCellHeight;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const uint8_t mode_control = s.attr[vga::kAttrModeControl];
  const bool blink = (mode_control & vga::kAttrBlink) != 0;
  const bool line_graphics = (mode_control & vga::kAttrLineGraphics) != 0;
  const bool blink_off_phase = (frames_begun() % kCharBlinkFrames) >= kCharBlinkFrames / 2;
  const Cursor cursor = find_cursor();
  std::array<CellColour, 16> colours;
  for (int i = 0; i < 16; ++i) {
    const Rgb c = dac_rgb(vga::attr_colour_index(static_cast<uint8_t>(i)));
    const std::array<uint8_t, 3> rgb = {c.r, c.g, c.b};
    std::array<uint8_t, 16> head{}, tail{};
    for (int byte = 0; byte < 16; ++byte) {
      head[byte] = rgb[byte % 3];
      tail[byte] = rgb[(byte + 2) % 3];
    }
    colours[i] = {load16(head.data()), load16(tail.data())};
  }

  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 3;
  for (int row = 0; row < vga::kTextRows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const uint32_t at = vga::cell_offset(col, row);
      const uint8_t ch = s.text[at];
      const uint8_t attribute = s.text[at + 1];
      const CellColour& fg = colours[attribute & 0x0F];
      const CellColour& bg = colours[blink ? (attribute >> 4) & 0x07 : attribute >> 4];
      const bool hidden = blink && (attribute & 0x80) && blink_off_phase;
      const bool wide = line_graphics && ch >= kLineGraphicsFirst && ch <= kLineGraphicsLast;
      uint8_t* cell = out.rgb.data() +
                      static_cast<std::size_t>(row) * vga::kCellHeight * row_bytes +
                      static_cast<std::size_t>(col) * vga::kCellWidth * 3;
      for (int line = 0; line < vga::kCellHeight; ++line, cell += row_bytes) {
        const uint8_t bits = hidden ? 0 : fonts::kFont8x16[ch * vga::kCellHeight + line];
        const bool under_cursor = cursor.shown && cursor.column == col && cursor.row == row &&
                                  line >= cursor.first_line && line <= cursor.last_line;
        // Nine columns: the glyph's eight, then the eighth again for line graphics.
        const unsigned pattern = under_cursor ? 0x1FFu : (bits << 1) | (wide ? bits & 1u : 0u);
        const Bytes16 head_mask = load16(kHeadMasks[(pattern >> 5) & 0xF].data());
        const Bytes16 tail_mask = load16(kTailMasks[pattern & 0x3F].data());
        const Bytes16 head = (fg.head & head_mask) | (bg.head & ~head_mask);
        const Bytes16 tail = (fg.tail & tail_mask) | (bg.tail & ~tail_mask);
        std::memcpy(cell, &head, sizeof head);
        std::memcpy(cell + 11, &tail, sizeof tail);
      }
    }
  }
}

}  // namespace

void render_frame(Frame& out) {
  if (vga::graphics_mode()) {
    render_graphics(out);
  } else {
    render_text(out);
  }
}

int text_columns() {
  return vga::graphics_mode() ? 0 : vga::columns();
}
int text_rows() {
  return vga::graphics_mode() ? 0 : vga::kTextRows;
}

uint8_t text_char(int column, int row) {
  return vga::state().text[vga::cell_offset(column, row)];
}

uint8_t text_attr(int column, int row) {
  return vga::state().text[vga::cell_offset(column, row) + 1];
}

}  // namespace pc
