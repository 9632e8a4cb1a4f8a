// The driver's fixed values: the tune's mixing rate and volume, the keys it reacts to
// and the line characters of its text screens.
#pragma once

#include <cstdint>

namespace driver {

inline constexpr uint16_t kMixRate = 15000;     // Hz, the mixing rate of the tune
inline constexpr uint16_t kFadedInVolume = 62;  // MasterVolume after the fade-in

// Character codes of the keys the setup screen and the Esc check read.
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kSpace = 32;

// Code page 437 line characters.
inline constexpr char kSingleLine = '\xC4';  // a single horizontal line
inline constexpr char kDoubleLine = '\xCD';  // a double horizontal line

}  // namespace driver
