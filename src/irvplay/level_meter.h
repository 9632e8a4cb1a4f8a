// The level meters of the song's view: each channel's volume as its output uses it,
// kept with the time it took hold so that the meters move with what is heard.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "player/player_state.h"

namespace irvplay {

inline constexpr int kFullLevel = 64;

// The channels' volumes (mixVolume) as the player left them for the output.
using ChannelVolumes = std::array<uint16_t, player::kChannels>;
ChannelVolumes channel_volumes();

// How loud a channel's volume plays, 0..kFullLevel. The software mixer multiplies by
// its low byte as a signed factor (so 127 is louder than full, shown full, and 200 is
// -56); the wavetable card takes 0..64 and plays anything above at its floor.
int meter_level(uint16_t mix_volume, bool wavetable_card);

// A bar `width` characters wide, '#' for the part the level fills and blanks for the
// rest; any level above 0 fills one character at least.
std::string meter_bar(int level, int width);

// The volumes as they were at each moment (time since the first tick), handed out as
// the listener hears them, as HeardRows does with the rows.
class HeardLevels {
 public:
  void add(int64_t at_ns, const ChannelVolumes& volumes);
  // The last volumes taken at or before heard_ns; silence before the first.
  ChannelVolumes at(int64_t heard_ns);

 private:
  std::deque<std::pair<int64_t, ChannelVolumes>> pending_;
  ChannelVolumes current_{};
};

}  // namespace irvplay
