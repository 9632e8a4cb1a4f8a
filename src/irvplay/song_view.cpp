// The song's view laid out as text: the rows around the current one, and the meters.
#include "irvplay/song_view.h"

#include <algorithm>
#include <cstdio>

#include "irvplay/level_meter.h"

namespace irvplay {

namespace {

constexpr const char* kReverse = "\x1b[7m";
constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kPlain = "\x1b[0m";
// The marker and the row number before the cells, and the bar after the last.
constexpr int kRowLabelWidth = 3;

int layout_width(const ViewLayout& layout) {
  return kRowLabelWidth + layout.channels * (cell_width(layout.detail) + 1) + 1;
}

std::string row_line(const ViewInput& input, int row, const ViewLayout& layout) {
  char label[8];
  std::snprintf(label, sizeof label, "%c%02d", row == input.row ? '>' : ' ', row);
  std::string line = label;
  for (int ch = 0; ch < layout.channels; ++ch) {
    const player::PatternCell cell =
        input.cells != nullptr ? input.cells[row * player::kChannels + ch] : player::PatternCell{};
    line += "|" + cell_text(cell, layout.detail);
  }
  return line + "|";
}

std::string meter_line(const ViewInput& input, const ViewLayout& layout, bool colour) {
  std::string line(kRowLabelWidth, ' ');
  const int width = cell_width(layout.detail);
  for (int ch = 0; ch < layout.channels; ++ch) {
    const std::string bar = meter_bar(input.levels[ch], width);
    const size_t filled = bar.find(' ');
    line += "|";
    if (colour && filled != 0) {
      line += kGreen + bar.substr(0, filled) + kPlain +
              (filled == std::string::npos ? "" : bar.substr(filled));
    } else {
      line += bar;
    }
  }
  return line + "|";
}

}  // namespace

std::optional<ViewLayout> view_layout(int columns) {
  for (const CellDetail detail : {CellDetail::kFull, CellDetail::kNoEffect}) {
    const ViewLayout layout{detail, player::kChannels};
    if (layout_width(layout) <= columns) return layout;
  }
  for (int channels = player::kChannels; channels > 0; --channels) {
    const ViewLayout layout{CellDetail::kNoteOnly, channels};
    if (layout_width(layout) <= columns) return layout;
  }
  return std::nullopt;
}

std::vector<std::string> view_lines(const ViewInput& input, int columns, int lines, bool colour) {
  const std::optional<ViewLayout> layout = view_layout(columns);
  // The current row and the meters at least, then as many rows on each side as fit.
  if (!layout || lines < 2) return {};
  const int around = std::min(kRowsAround, (lines - 2) / 2);
  std::vector<std::string> text;
  for (int row = input.row - around; row <= input.row + around; ++row) {
    if (row < 0 || row >= player::kRowsPerPattern) {
      text.emplace_back();
    } else if (row == input.row && colour) {
      text.push_back(kReverse + row_line(input, row, *layout) + kPlain);
    } else {
      text.push_back(row_line(input, row, *layout));
    }
  }
  text.push_back(meter_line(input, *layout, colour));
  return text;
}

}  // namespace irvplay
