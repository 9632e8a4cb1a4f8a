// BIOS video services (INT 10h) and the BIOS data they keep.
#pragma once

#include <cstdint>

namespace pc {

// AH=00h: set mode 0x13, 0x03 or 0x01; clears memory, loads that mode's default DAC
// (and, in text modes, the attribute palette), homes the cursor.
void bios_set_mode(uint8_t mode);
uint8_t bios_video_mode();
// AX=1130h, BH=1: the 8x8 graphics font (vector 43h): 8 bytes per character,
// bit 7 leftmost.
const uint8_t* bios_font_8x8();
// AX=1012h: load `count` DAC entries from `first`, 3 bytes each.
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb);
// AH=02h / 03h: cursor position, 0-based.
void bios_set_cursor(uint8_t row, uint8_t column);
uint8_t bios_cursor_row();
uint8_t bios_cursor_column();
// AH=0Eh: teletype output (graphics modes draw the 8x8 glyph in `colour`).
void bios_teletype(uint8_t ch, uint8_t colour);

}  // namespace pc
