// The module player's view of the song: cells in tracker notation, the level meters
// and their timing, and the view's lines fitted to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "irvplay/level_meter.h"
#include "irvplay/pattern_text.h"
#include "irvplay/song_view.h"
#include "player/period_table.h"
#include "player/player_state.h"

namespace {

using irvplay::CellDetail;
using player::PatternCell;

// The characters a line takes on the screen: its escapes take none.
size_t VisibleWidth(const std::string& line) {
  size_t width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      ++width;
      continue;
    }
    i = line.find_first_of("ABCDHJKm", i);  // the escape's last letter
    if (i == std::string::npos) break;
  }
  return width;
}

// The periods of the file as the loader turns them into notes, and the notes' names.
TEST(IrvplayPatternText, NotesFromTheLoadersPeriods) {
  const struct {
    uint16_t period;
    const char* name;
  } cases[] = {
      {856, "C-1"}, {808, "C#1"}, {453, "B-1"}, {428, "C-2"}, {404, "C#2"},
      {360, "D#2"}, {214, "C-3"}, {190, "D-3"}, {113, "B-3"}, {900, "C-1"},
      {850, "C#1"}, {0, "---"},   {112, "---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    EXPECT_EQ(irvplay::note_text(player::NoteFromPeriod(c.period)), c.name);
  }
  EXPECT_EQ(irvplay::note_text(0), "---");
  EXPECT_EQ(irvplay::note_text(37), "---");  // beyond the table
}

TEST(IrvplayPatternText, CellsAsTrackersWriteThem) {
  const struct {
    PatternCell cell;
    const char* full;
    const char* no_effect;
  } cases[] = {
      {{0, 0, 0x0, 0x00}, "--- .. ...", "--- .."},  // an empty cell
      {{1, 25, 0xA, 0x0F}, "C-3 01 A0F", "C-3 01"},
      {{31, 36, 0xC, 0x00}, "B-3 31 C00", "B-3 31"},  // a parameter of 0 still counts
      {{9, 0, 0x0, 0x47}, "--- 09 047", "--- 09"},    // arpeggio: effect 0, parameter set
      {{0, 2, 0xF, 0x1F}, "C#1 .. F1F", "C#1 .."},
      {{0, 0, 0xB, 0x00}, "--- .. B00", "--- .."},
      // Effect 0xE: the sub-effect is the parameter's high nibble.
      {{0, 0, 0xE, 0x61}, "--- .. E61", "--- .."},
      {{0, 0, 0xE, 0xC0}, "--- .. EC0", "--- .."},
      {{0, 0, 0xE, 0x00}, "--- .. E00", "--- .."},
      {{16, 13, 0xE, 0xDF}, "C-2 16 EDF", "C-2 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(irvplay::cell_text(c.cell, CellDetail::kFull), c.full);
    EXPECT_EQ(irvplay::cell_text(c.cell, CellDetail::kNoEffect), c.no_effect);
    EXPECT_EQ(irvplay::cell_text(c.cell, CellDetail::kNoteOnly), std::string(c.full, 3));
    for (const CellDetail detail :
         {CellDetail::kFull, CellDetail::kNoEffect, CellDetail::kNoteOnly}) {
      EXPECT_EQ(irvplay::cell_text(c.cell, detail).size(),
                static_cast<size_t>(irvplay::cell_width(detail)));
    }
  }
}

// The level is the volume the output plays: the software mixer's signed factor in the
// low byte, the wavetable card's 0..64 (anything above plays at its floor).
TEST(IrvplayLevelMeter, LevelsFromTheOutputsVolumeAndTheirBars) {
  const struct {
    uint16_t volume;
    bool card;
    int level;
  } levels[] = {
      {0, false, 0},    {1, false, 1},      {32, false, 32},   {64, false, 64}, {127, false, 64},
      {200, false, 56}, {0x140, false, 64}, {0x100, false, 0}, {0, true, 0},    {40, true, 40},
      {64, true, 64},   {65, true, 0},      {127, true, 0},
  };
  for (const auto& c : levels) {
    SCOPED_TRACE(testing::Message() << c.volume << (c.card ? " card" : " mixer"));
    EXPECT_EQ(irvplay::meter_level(c.volume, c.card), c.level);
  }
  const struct {
    int level, width;
    const char* bar;
  } bars[] = {
      {0, 10, "          "}, {64, 10, "##########"}, {32, 10, "#####     "},
      {1, 10, "#         "}, {16, 6, "##    "},      {48, 3, "## "},
      {99, 3, "###"},        {-5, 3, "   "},         {64, 0, ""},
  };
  for (const auto& c : bars) {
    SCOPED_TRACE(testing::Message() << c.level << " in " << c.width);
    EXPECT_EQ(irvplay::meter_bar(c.level, c.width), c.bar);
  }
}

// The volumes are handed out when they are heard, not when the player set them.
TEST(IrvplayLevelMeter, VolumesFollowWhatIsHeard) {
  irvplay::HeardLevels levels;
  EXPECT_EQ(levels.at(0), (irvplay::ChannelVolumes{}));
  levels.add(0, {64, 0, 0, 0});
  levels.add(100, {32, 16, 0, 0});
  levels.add(200, {0, 16, 8, 0});
  EXPECT_EQ(levels.at(-1), (irvplay::ChannelVolumes{}));
  EXPECT_EQ(levels.at(99), (irvplay::ChannelVolumes{64, 0, 0, 0}));
  EXPECT_EQ(levels.at(150), (irvplay::ChannelVolumes{32, 16, 0, 0}));
  EXPECT_EQ(levels.at(120), (irvplay::ChannelVolumes{32, 16, 0, 0}));  // time only goes on
  EXPECT_EQ(levels.at(5000), (irvplay::ChannelVolumes{0, 16, 8, 0}));
}

// What is left out as the terminal narrows: the effects, then the samples, then
// channels, and the view last.
TEST(IrvplaySongView, NarrowerTerminalsLeaveOutWhatDoesNotFit) {
  const struct {
    int columns;
    bool fits;
    CellDetail detail;
    int channels;
  } cases[] = {
      {79, true, CellDetail::kFull, 4},     {48, true, CellDetail::kFull, 4},
      {47, true, CellDetail::kNoEffect, 4}, {32, true, CellDetail::kNoEffect, 4},
      {31, true, CellDetail::kNoteOnly, 4}, {20, true, CellDetail::kNoteOnly, 4},
      {19, true, CellDetail::kNoteOnly, 3}, {8, true, CellDetail::kNoteOnly, 1},
      {7, false, CellDetail::kFull, 0},     {0, false, CellDetail::kFull, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const auto layout = irvplay::view_layout(c.columns);
    ASSERT_EQ(layout.has_value(), c.fits);
    if (!c.fits) continue;
    EXPECT_EQ(layout->detail, c.detail);
    EXPECT_EQ(layout->channels, c.channels);
  }
}

class IrvplaySongViewLines : public testing::Test {
 protected:
  void SetUp() override {
    for (int row = 0; row < player::kRowsPerPattern; ++row) {
      cells_[row * 4 + 0] = {1, static_cast<uint8_t>(row % 36 + 1), 0xC, static_cast<uint8_t>(row)};
      cells_[row * 4 + 2] = {12, 0, 0xE, 0xA1};
    }
    input_.cells = cells_;
    input_.row = 5;
    input_.levels = {64, 0, 20, 1};
  }
  PatternCell cells_[player::kRowsPerPattern * player::kChannels]{};
  irvplay::ViewInput input_;
};

TEST_F(IrvplaySongViewLines, RowsAroundTheCurrentOneAndTheMeters) {
  const std::vector<std::string> lines = irvplay::view_lines(input_, 79, 23, false);
  ASSERT_EQ(lines.size(), 2u * irvplay::kRowsAround + 2);
  EXPECT_EQ(lines.front(), "");  // row -1: before the pattern
  EXPECT_EQ(lines[1], " 00|C-1 01 C00|--- .. ...|--- 12 EA1|--- .. ...|");
  EXPECT_EQ(lines[irvplay::kRowsAround], ">05|F-1 01 C05|--- .. ...|--- 12 EA1|--- .. ...|");
  EXPECT_EQ(lines[2 * irvplay::kRowsAround], " 11|B-1 01 C0B|--- .. ...|--- 12 EA1|--- .. ...|");
  EXPECT_EQ(lines.back(), "   |##########|          |###       |#         |");

  // The last row of the pattern, with no pattern at all: empty cells, blank after it.
  irvplay::ViewInput last = input_;
  last.cells = nullptr;
  last.row = 63;
  const std::vector<std::string> end = irvplay::view_lines(last, 79, 23, false);
  EXPECT_EQ(end[irvplay::kRowsAround], ">63|--- .. ...|--- .. ...|--- .. ...|--- .. ...|");
  EXPECT_EQ(end[irvplay::kRowsAround + 1], "");
}

// However small the terminal, no line is wider than it and the lines fit in its
// height, the current row in the middle; colour only when asked, and then on the
// current row and the meters alone.
TEST_F(IrvplaySongViewLines, FitsEveryTerminalAndColoursOnlyWhenAsked) {
  for (int columns = 0; columns <= 90; ++columns) {
    for (int height = 0; height <= 20; ++height) {
      SCOPED_TRACE(testing::Message() << columns << "x" << height);
      for (const bool colour : {false, true}) {
        const std::vector<std::string> lines = irvplay::view_lines(input_, columns, height, colour);
        ASSERT_LE(static_cast<int>(lines.size()), height);
        const bool fits = columns >= 8 && height >= 2;
        ASSERT_EQ(!lines.empty(), fits);
        if (!fits) continue;
        EXPECT_EQ(lines.size() % 2, 0u);  // rows on both sides, and the meters
        EXPECT_EQ(lines[lines.size() / 2 - 1].find('>'), colour ? 4u : 0u);
        for (const std::string& line : lines) {
          EXPECT_LE(VisibleWidth(line), static_cast<size_t>(columns)) << line;
          if (!colour) {
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
          }
        }
        if (colour) {
          EXPECT_EQ(lines[lines.size() / 2 - 1].rfind("\x1b[7m", 0), 0u);
          EXPECT_NE(lines.back().find("\x1b[32m#"), std::string::npos);
          if (lines.size() >= 4) {
            EXPECT_EQ(lines[lines.size() / 2 - 2].find('\x1b'), std::string::npos);
          }
        }
      }
    }
  }
}

}  // namespace
