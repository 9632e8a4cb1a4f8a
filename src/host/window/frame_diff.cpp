// Comparing two pictures row by row.
#include "host/window/frame_diff.h"

#include <cstring>

namespace host {

bool diff_rows(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
               size_t row_bytes, std::vector<uint8_t>& changed) {
  const size_t rows = row_bytes == 0 ? 0 : after.size() / row_bytes;
  if (before.size() != after.size()) {
    changed.assign(rows, 1);
    return rows > 0;
  }
  changed.resize(rows);
  bool any = false;
  for (size_t r = 0; r < rows; ++r) {
    const size_t at = r * row_bytes;
    changed[r] = std::memcmp(&before[at], &after[at], row_bytes) != 0 ? 1 : 0;
    any = any || changed[r] != 0;
  }
  return any;
}

}  // namespace host
