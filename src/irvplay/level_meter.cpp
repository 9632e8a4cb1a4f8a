// Channel levels from the volumes the output uses, their bars, and their timing.
#include "irvplay/level_meter.h"

#include <algorithm>
#include <cstdlib>

namespace irvplay {

ChannelVolumes channel_volumes() {
  ChannelVolumes volumes{};
  for (int ch = 0; ch < player::kChannels; ++ch) {
    volumes[ch] = player::state.Channels[ch].mixVolume;
  }
  return volumes;
}

int meter_level(uint16_t mix_volume, bool wavetable_card) {
  if (wavetable_card) return mix_volume <= kFullLevel ? mix_volume : 0;
  const int factor = static_cast<int8_t>(mix_volume & 0xFF);
  return std::min(std::abs(factor), kFullLevel);
}

std::string meter_bar(int level, int width) {
  if (width <= 0) return "";
  level = std::clamp(level, 0, kFullLevel);
  int filled = (level * width + kFullLevel / 2) / kFullLevel;
  if (level > 0) filled = std::max(filled, 1);
  return std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), ' ');
}

void HeardLevels::add(int64_t at_ns, const ChannelVolumes& volumes) {
  pending_.emplace_back(at_ns, volumes);
}

ChannelVolumes HeardLevels::at(int64_t heard_ns) {
  while (!pending_.empty() && pending_.front().first <= heard_ns) {
    current_ = pending_.front().second;
    pending_.pop_front();
  }
  return current_;
}

}  // namespace irvplay
