// Which rows of a picture changed from one frame to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Sets changed[r] to 1 for every row r (row_bytes long) of `after` that differs from
// the same row of `before`, 0 for the others; every row counts as changed when the
// two differ in size. Returns whether any row changed.
bool diff_rows(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
               size_t row_bytes, std::vector<uint8_t>& changed);

}  // namespace host
