// Pattern cells written in tracker notation.
#include "irvplay/pattern_text.h"

#include <cstdio>

#include "player/period_table.h"

namespace irvplay {

namespace {

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
// The first note of the table is C-1.
constexpr int kFirstOctave = 1;

}  // namespace

int cell_width(CellDetail detail) {
  switch (detail) {
    case CellDetail::kFull:
      return 10;
    case CellDetail::kNoEffect:
      return 6;
    case CellDetail::kNoteOnly:
      break;
  }
  return 3;
}

std::string note_text(uint8_t note) {
  if (note == 0 || note > player::kNotes) return "---";
  const int index = note - 1;
  return kNoteNames[index % 12] + std::to_string(kFirstOctave + index / 12);
}

std::string sample_text(uint8_t sample) {
  if (sample == 0) return "..";
  char text[8];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(sample));
  return text;
}

std::string effect_text(uint8_t effect, uint8_t param) {
  if (effect == 0 && param == 0) return "...";
  char text[8];
  std::snprintf(text, sizeof text, "%X%02X", static_cast<unsigned>(effect & 0x0F),
                static_cast<unsigned>(param));
  return text;
}

std::string cell_text(const player::PatternCell& cell, CellDetail detail) {
  std::string text = note_text(cell.note);
  if (detail == CellDetail::kNoteOnly) return text;
  text += " " + sample_text(cell.sample);
  if (detail == CellDetail::kNoEffect) return text;
  return text + " " + effect_text(cell.effect, cell.param);
}

}  // namespace irvplay
