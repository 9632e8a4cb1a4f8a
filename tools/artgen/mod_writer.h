// Writes a 31-sample, four-channel "M.K." module.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"
#include "synth.h"

namespace artgen {

// samples[i] fills slot i + 1; missing slots stay empty. Throws if the
// module would break the format's limits.
std::vector<uint8_t> write_mod(const Score& score, const std::vector<Sample>& samples);

}  // namespace artgen
