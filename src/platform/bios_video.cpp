// BIOS video services (INT 10h): mode sets, the ROM font, DAC blocks, the cursor and
// teletype output, with the BIOS data they keep (mode, cursor position).
#include "platform/bios_video.h"

#include <cstdio>

#include "platform/costs.h"
#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/subsystems.h"
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc {

namespace {

constexpr uint8_t kModeText40 = 0x01;
constexpr uint8_t kModeText80 = 0x03;
constexpr uint8_t kModeGraphics256 = 0x13;
constexpr uint8_t kModeKeepMemory = 0x80;  // mode number bit: do not clear memory
constexpr uint8_t kBlankAttribute = 0x07;
constexpr uint8_t kGlyphHeight = 8;
constexpr int kGraphicsTextColumns = 40;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

struct BiosVideoState {
  uint8_t mode = kModeText80;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
} g_bios;

bool text_mode() {
  return g_bios.mode != kModeGraphics256;
}
int screen_columns() {
  return text_mode() ? vga::columns() : kGraphicsTextColumns;
}

void load_registers(const vga::ModeRegisters& regs) {
  vga::picture_changed();
  vga::State& s = vga::state();
  s.misc_output = regs.misc_output;
  s.seq.values = regs.seq;
  s.crtc.values = regs.crtc;
  s.gc.values = regs.gc;
  s.attr = regs.attr;
  s.attr_index = vga::kAttrPaletteSource;
  s.attr_expect_data = false;
  s.dac_pel_mask = 0xFF;
}

void clear_text_memory() {
  vga::picture_changed();
  auto& text = vga::state().text;
  for (uint32_t i = 0; i < vga::kTextMemorySize; i += 2) {
    text[i] = ' ';
    text[i + 1] = kBlankAttribute;
  }
}

void program_cursor() {
  if (!text_mode()) return;
  const uint16_t location =
      static_cast<uint16_t>(g_bios.cursor_row * screen_columns() + g_bios.cursor_column);
  vga::picture_changed();
  vga::State& s = vga::state();
  s.crtc[vga::kCrtcCursorHigh] = static_cast<uint8_t>(location >> 8);
  s.crtc[vga::kCrtcCursorLow] = static_cast<uint8_t>(location & 0xFF);
}

// Puts the card into a mode as the BIOS leaves it; false for modes it does not know.
bool apply_mode(uint8_t number) {
  vga::picture_changed();
  const uint8_t mode = number & 0x7F;
  const bool clear = (number & kModeKeepMemory) == 0;
  vga::State& s = vga::state();
  switch (mode) {
    case 0x00:
    case kModeText40:
      load_registers(vga::kMode01Registers);
      break;
    case 0x02:
    case kModeText80:
      load_registers(vga::kMode03Registers);
      break;
    case kModeGraphics256:
      load_registers(vga::kMode13Registers);
      break;
    default:
      return false;
  }
  if (mode == kModeGraphics256) {
    g_bios.mode = kModeGraphics256;
    if (clear) {
      s.memory.fill(0);
    }
    s.dac = vga::default_dac_256();
  } else {
    g_bios.mode = mode <= kModeText40 ? kModeText40 : kModeText80;
    if (clear) clear_text_memory();
    s.dac = vga::default_dac_text();
  }
  s.dac_write_index = 0;
  s.dac_write_step = 0;
  s.dac_read_index = 0;
  s.dac_read_step = 0;
  g_bios.cursor_row = 0;
  g_bios.cursor_column = 0;
  program_cursor();
  return true;
}

// ---- teletype ----

void scroll_text_up() {
  vga::picture_changed();
  vga::State& s = vga::state();
  const int cols = vga::columns();
  const uint32_t cursor_cell = vga::cell_offset(g_bios.cursor_column, g_bios.cursor_row);
  const uint8_t fill_attribute = s.text[cursor_cell + 1];
  for (int row = 0; row < vga::kTextRows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const uint32_t dst = vga::cell_offset(col, row);
      if (row + 1 < vga::kTextRows) {
        const uint32_t src = vga::cell_offset(col, row + 1);
        s.text[dst] = s.text[src];
        s.text[dst + 1] = s.text[src + 1];
      } else {
        s.text[dst] = ' ';
        s.text[dst + 1] = fill_attribute;
      }
    }
  }
}

void scroll_graphics_up() {
  const uint32_t shift = vga::kGraphicsWidth * kGlyphHeight;
  const uint32_t total = vga::kGraphicsWidth * vga::kGraphicsHeight;
  for (uint32_t i = 0; i < total; ++i) {
    vga::store(static_cast<uint16_t>(i),
               i + shift < total ? vga::load(static_cast<uint16_t>(i + shift)) : 0);
  }
}

void draw_glyph(uint8_t ch, uint8_t colour) {
  const uint8_t* glyph = &fonts::kFont8x8[ch * kGlyphHeight];
  const uint32_t x0 = g_bios.cursor_column * 8u;
  const uint32_t y0 = g_bios.cursor_row * 8u;
  for (uint32_t y = 0; y < kGlyphHeight; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const bool on = (glyph[y] & (0x80 >> x)) != 0;
      vga::store(static_cast<uint16_t>((y0 + y) * vga::kGraphicsWidth + x0 + x), on ? colour : 0);
    }
  }
}

void put_char(uint8_t ch, uint8_t colour) {
  if (text_mode()) {
    vga::picture_changed();
    vga::state().text[vga::cell_offset(g_bios.cursor_column, g_bios.cursor_row)] = ch;
  } else {
    draw_glyph(ch, colour);
  }
}

void line_feed() {
  if (g_bios.cursor_row + 1 < vga::kTextRows) {
    ++g_bios.cursor_row;
  } else if (text_mode()) {
    scroll_text_up();
  } else {
    scroll_graphics_up();
  }
}

}  // namespace

void reset_bios_video() {
  g_bios = {};
  apply_mode(kModeText80);
}

void bios_set_mode(uint8_t mode) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%X", mode);
  trace_text("mode", hex);
  apply_mode(mode);
  charge_ns(costs::kBiosModeSet_ns);
}

uint8_t bios_video_mode() {
  return g_bios.mode;
}

const uint8_t* bios_font_8x8() {
  charge_ns(costs::kBiosCall_ns);
  return fonts::kFont8x8;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
  vga::picture_changed();
  vga::State& s = vga::state();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t entry = static_cast<uint8_t>(first + i);
    for (int k = 0; k < 3; ++k) s.dac[entry * 3 + k] = rgb[i * 3 + k] & 0x3F;
  }
  s.dac_write_index = static_cast<uint8_t>(first + count);
  s.dac_write_step = 0;
  charge_ns(costs::kBiosCall_ns + static_cast<int64_t>(count) * costs::kBiosDacBlockPerEntry_ns);
}

void bios_set_cursor(uint8_t row, uint8_t column) {
  g_bios.cursor_row = row;
  g_bios.cursor_column = column;
  program_cursor();
  charge_ns(costs::kBiosCall_ns);
}

uint8_t bios_cursor_row() {
  return g_bios.cursor_row;
}
uint8_t bios_cursor_column() {
  return g_bios.cursor_column;
}

void bios_teletype(uint8_t ch, uint8_t colour) {
  switch (ch) {
    case kBell:
      break;
    case kBackspace:
      if (g_bios.cursor_column > 0) --g_bios.cursor_column;
      break;
    case kCarriageReturn:
      g_bios.cursor_column = 0;
      break;
    case kLineFeed:
      line_feed();
      break;
    default:
      put_char(ch, colour);
      if (++g_bios.cursor_column >= screen_columns()) {
        g_bios.cursor_column = 0;
        line_feed();
      }
      break;
  }
  program_cursor();
  charge_ns(costs::kBiosCall_ns);
}

}  // namespace pc
