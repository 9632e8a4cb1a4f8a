// Which parts of a picture changed from one frame to the next: each row is cut into
// at most 64 blocks of equal width, and a row's mask says which blocks changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Pixels [first, end) along one axis.
struct Span {
  int first = 0;
  int end = 0;
  bool empty() const { return first >= end; }
  bool operator==(const Span&) const = default;
};

struct ChangeMap {
  int width = 0;               // the picture's width in pixels
  int block_px = 0;            // each block's width in pixels (the last may be narrower)
  std::vector<uint64_t> rows;  // per row: bit b set when block b changed
  // The rows from the first that changed to the last that changed.
  Span row_span() const;
};

// The block width for a row `width` pixels wide: a multiple of 4 pixels, wide enough
// that 64 blocks cover the row.
int change_block_px(int width);

// Brings `shown` up to `now`, both RGB24 pictures `width` pixels across, and marks in
// `changed` the blocks that differed; every block counts as changed when the two
// differ in size. Returns whether anything changed.
bool take_changed_blocks(std::vector<uint8_t>& shown, const std::vector<uint8_t>& now, int width,
                         ChangeMap& changed);

}  // namespace host
