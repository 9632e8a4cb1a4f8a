// The Amiga period of every note the player knows, by finetune.
#pragma once

#include <cstdint>

namespace player {

inline constexpr int kFinetunes = 16;
inline constexpr int kNotes = 36;  // C-1 .. B-3

// Row = finetune 0..15 (0..7 are +0..+7, 8..15 are -8..-1), column = note index - 1.
extern const uint16_t PeriodTable[kFinetunes][kNotes];

// The note index (1..36) of a period as a pattern cell stores it: the first period of
// the finetune-0 row that is less than or equal to it; 0 for no note.
uint8_t NoteFromPeriod(uint16_t period);

}  // namespace player
