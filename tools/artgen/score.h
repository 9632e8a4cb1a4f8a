// The tune's score: a readable, tracker-like text turned into patterns.
//
//   title NAME
//   sample SLOT INSTRUMENT [VOLUME]   instrument names come from the synthesiser
//   order N N N ...                   the order list (lines add up)
//   track NAME                        then one row per line: NOTE SAMPLE EFFECT,
//                                     e.g. "A-1 06 ...", "--- .. A02", "C#2 09";
//                                     "." is an empty row, ".N" N empty rows,
//                                     and "xN" after a row repeats it N times
//   pattern N [like M]                then channel lines "1: ref ref ...", where
//                                     a ref is a track name, "name^5" (up five
//                                     semitones), "name^-2", and "ref*3" repeats
//
// '#' at the start of a word starts a comment. Notes run from C-1 to B-3.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace artgen {

constexpr int kChannels = 4;
constexpr int kRows = 64;

struct Cell {
  int note = 0;  // 0 none, 1..36 = C-1..B-3
  int sample = 0;
  int effect = 0;
  int param = 0;
};

struct Pattern {
  std::array<std::array<Cell, kChannels>, kRows> rows{};
};

struct SampleSlot {
  int slot = 0;  // 1..31
  std::string instrument;
  int volume = 64;
};

struct Score {
  std::string title;
  std::vector<SampleSlot> samples;
  std::vector<int> orders;
  std::map<int, Pattern> patterns;
};

// Throws std::runtime_error with the line number on a mistake.
Score parse_score(const std::string& text);

// Amiga period of a note index 1..36 (finetune 0).
int note_period(int note);

}  // namespace artgen
