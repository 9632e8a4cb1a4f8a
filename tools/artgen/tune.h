// irvsong.mod from its score and the synthesised instruments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

std::vector<uint8_t> make_tune(const std::string& score_text);

}  // namespace artgen
