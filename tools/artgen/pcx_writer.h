// 256-colour PCX (version 5, 8 bits, one plane, run-length encoded).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace artgen {

// palette: 256 entries of 8-bit RGB.
std::vector<uint8_t> encode_pcx(const std::vector<uint8_t>& pixels, int width, int height,
                                const std::array<uint8_t, 768>& palette);

}  // namespace artgen
