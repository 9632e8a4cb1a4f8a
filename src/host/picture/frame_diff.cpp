// Comparing two pictures block by block.
#include "host/picture/frame_diff.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Whether n bytes differ: a block is a few dozen bytes, compared a word at a time.
bool differ(const uint8_t* a, const uint8_t* b, size_t n) {
  // Every word is read in full with no early exit; memcpy allows loads at any alignment. A 30-byte
  // block is three 8-byte words, then 6 single bytes.
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    bits |= x ^ y;
  }
  for (; i < n; ++i) bits |= static_cast<uint64_t>(a[i] ^ b[i]);
  return bits != 0;
}

}  // namespace

Span ChangeMap::row_span() const {
  Span span;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r] == 0) continue;
    if (span.empty()) span.first = static_cast<int>(r);
    span.end = static_cast<int>(r) + 1;
  }
  return span;
}

int change_block_px(int width) {
  // For 320 pixels: fewest is (320 + 63) / 64 = 5, rounded up to 8, so a row has 40 blocks. A
  // width of 0 or less still gives 4.
  const int fewest = (std::max(width, 1) + 63) / 64;
  return (fewest + 3) / 4 * 4;
}

bool take_changed_blocks(std::vector<uint8_t>& shown, const std::vector<uint8_t>& now, int width,
                         ChangeMap& changed) {
  const size_t row_bytes = width > 0 ? static_cast<size_t>(width) * 3 : 0;
  // A trailing part of a row shorter than row_bytes is left out of the map.
  const size_t rows = row_bytes == 0 ? 0 : now.size() / row_bytes;
  changed.width = width;
  changed.block_px = change_block_px(width);
  const int blocks = (width + changed.block_px - 1) / changed.block_px;
  // A shift by 64 is undefined, so 64 blocks get the full mask directly.
  const uint64_t every_block = blocks >= 64 ? ~uint64_t{0} : (uint64_t{1} << blocks) - 1;
  if (shown.size() != now.size()) {
    shown = now;
    changed.rows.assign(rows, every_block);
    return rows > 0 && blocks > 0;
  }
  changed.rows.resize(rows);
  const size_t block_bytes = static_cast<size_t>(changed.block_px) * 3;
  bool any = false;
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* was = &shown[r * row_bytes];
    const uint8_t* is = &now[r * row_bytes];
    uint64_t mask = 0;
    // One comparison of the whole row spares the block scan for rows that did not change.
    if (std::memcmp(was, is, row_bytes) != 0) {
      for (size_t at = 0, b = 0; at < row_bytes; at += block_bytes, ++b) {
        const size_t n = std::min(block_bytes, row_bytes - at);
        if (!differ(was + at, is + at, n)) continue;
        mask |= uint64_t{1} << b;
        // Only the blocks that differ are copied, which is enough to leave the row of shown equal
        // to now.
        std::memcpy(was + at, is + at, n);
      }
    }
    changed.rows[r] = mask;
    any = any || mask != 0;
  }
  return any;
}

}  // namespace host
