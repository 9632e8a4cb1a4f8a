// The command line of `irvplay`, the module player on the virtual PC.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/manual.h"
#include "platform/device_table.h"
#include "sound/sound_state.h"

namespace irvplay {

// A card irvplay plays through: its row of the virtual PC's device table and the kind
// the player opens it as.
struct PlayedCard {
  const pc::DeviceDescriptor* card;
  uint16_t player_kind;
};

// The cards --device names, the first the default.
inline constexpr std::array<PlayedCard, 3> kPlayedCards{{
    {&pc::kSbDevice, sound::kDeviceSoundBlaster},
    {&pc::kDacDevice, sound::kDeviceDac},
    {&pc::kGusDevice, sound::kDeviceUltraSound},
}};

struct Options {
  std::string file;                // the one playing now
  std::vector<std::string> files;  // all of them, played in turn
  const PlayedCard* device = &kPlayedCards[0];
  std::optional<uint16_t> port;  // the device's default when not given
  uint16_t rate_hz = 15000;      // software mixing only: a stereo card mixes at its own rate
  bool rate_given = false;
  std::string wav_path;  // "" without --wav
  bool force = false;    // --force: --wav may replace an existing file
  std::optional<double> seconds;
  bool trace_rows = false;
  bool view = false;  // the song's view under the progress line
  bool help = false;
  bool version = false;
  bool info = false;    // describe the modules, do not play them
  int loops = 1;        // times the song plays; 0 for ever (--loop inf)
  int start_order = 0;  // --start: the order play begins at
  bool start_given = false;
  std::optional<int64_t> seek_ns;  // --seek: the time in the song play begins at

  uint16_t device_port() const;
  const pc::DeviceDescriptor& card() const { return *device->card; }
};

// Parses the arguments after the program name; throws host::UsageError naming the
// problem.
Options parse_options(const std::vector<std::string>& args);

// The options as the manual and --help list them.
std::vector<host::ManualItem> option_items();

// "1:30" or "90" or "2.5" as a time: m:ss (seconds below 60, and may have a decimal
// part) or seconds alone; nullopt when it is not one.
std::optional<int64_t> parse_time(std::string_view text);

// What the progress line says of the card and its rate: "sb 15 kHz", "dac 22.05 kHz",
// "gus 44.1 kHz" (the card that mixes by itself, at its own rate).
std::string device_summary(const Options& options);

}  // namespace irvplay
