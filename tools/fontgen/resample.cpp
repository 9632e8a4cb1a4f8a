// Redrawing a glyph for another height: rows repeated to grow it; runs shortened, blank
// edges dropped and alike rows merged to shrink it.
#include "resample.h"

#include <bit>

namespace fontgen {

namespace {

// Removes one row from the longest run of equal rows; false when there is none.
bool shorten_longest_run(Glyph& rows) {
  size_t best_at = 0;
  size_t best_length = 1;
  bool best_blank = false;
  for (size_t start = 0; start < rows.size();) {
    size_t end = start + 1;
    while (end < rows.size() && rows[end] == rows[start]) ++end;
    const size_t length = end - start;
    const bool blank = rows[start] == 0;
    if (length > best_length || (length == best_length && length > 1 && blank && !best_blank)) {
      best_at = start;
      best_length = length;
      best_blank = blank;
    }
    start = end;
  }
  if (best_length < 2) return false;
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(best_at));
  return true;
}

void merge_most_alike_neighbours(Glyph& rows) {
  size_t best = 0;
  int fewest = 9;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const int differ = std::popcount(static_cast<unsigned>(rows[i] ^ rows[i + 1]));
    if (differ < fewest) {
      fewest = differ;
      best = i;
    }
  }
  rows[best] = static_cast<uint8_t>(rows[best] | rows[best + 1]);
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(best) + 1);
}

}  // namespace

Glyph resample(const Glyph& glyph, int height) {
  const size_t target = static_cast<size_t>(height);
  if (glyph.size() < target) {
    Glyph out(target);
    for (size_t row = 0; row < target; ++row) out[row] = glyph[row * glyph.size() / target];
    return out;
  }
  Glyph rows = glyph;
  while (rows.size() > target) {
    if (shorten_longest_run(rows)) continue;
    if (rows.back() == 0) {
      rows.pop_back();
    } else if (rows.front() == 0) {
      rows.erase(rows.begin());
    } else {
      merge_most_alike_neighbours(rows);
    }
  }
  return rows;
}

}  // namespace fontgen
