// A pattern cell as trackers write it: "C-3 01 A0F", with "---", ".." and "..." for
// what the cell leaves empty.
#pragma once

#include <cstdint>
#include <string>

#include "player/player_state.h"

namespace irvplay {

// How much of a cell is written: all of it, the note and sample, or the note alone.
enum class CellDetail { kFull, kNoEffect, kNoteOnly };

// The characters a cell takes at each detail: 10, 6 and 3.
int cell_width(CellDetail detail);

// The note index as the loader stores it (1..36, C-1 to B-3) as "C-1", "C#1" ...
// "B-3"; "---" for no note (0, or beyond the table).
std::string note_text(uint8_t note);

// The sample number in two decimal digits, as --info numbers the samples ("01".."31");
// ".." for none.
std::string sample_text(uint8_t sample);

// The effect and its parameter in three hex digits ("A0F", "E61", "047"); "..." when
// both are 0, which does nothing.
std::string effect_text(uint8_t effect, uint8_t param);

// The cell at that detail, its parts one blank apart.
std::string cell_text(const player::PatternCell& cell, CellDetail detail);

}  // namespace irvplay
