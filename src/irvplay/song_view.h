// The view of the song under the progress line: the rows of the playing pattern
// around the one being heard, in tracker notation, and a level meter per channel,
// fitted to the terminal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "irvplay/pattern_text.h"
#include "player/player_state.h"

namespace irvplay {

// What the view shows: the pattern's cells as the loader stored them (64 rows of four
// cells; null draws empty cells), the row being heard, and each channel's level
// (0..kFullLevel).
struct ViewInput {
  const player::PatternCell* cells = nullptr;
  int row = 0;
  std::array<int, player::kChannels> levels{};
};

// The most rows shown before and after the current one.
inline constexpr int kRowsAround = 6;

// How much fits across: the detail of each cell and the channels shown.
struct ViewLayout {
  CellDetail detail = CellDetail::kFull;
  int channels = player::kChannels;
};

// The widest layout within `columns` characters: every channel with its effects,
// then without effects, then notes alone, then fewer channels; none when not even one
// channel's notes fit.
std::optional<ViewLayout> view_layout(int columns);

// The view's lines, each at most `columns` characters on the screen and no more than
// `lines` of them (fewer rows around the current one when the space is short; none
// when not even the current row and the meters fit). A row line is a marker ('>' on
// the current row), the row number and the cells between bars:
//   ">12|C-3 01 A0F|--- .. ...|E-3 04 C20|--- .. ...|"
// rows beyond the pattern are blank, and the last line holds the meters under their
// channels. With colour the current row is in reverse video and the meters green.
std::vector<std::string> view_lines(const ViewInput& input, int columns, int lines, bool colour);

}  // namespace irvplay
