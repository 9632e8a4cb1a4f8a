// The command line of `irvplay`, the module player on the virtual PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvplay {

enum class Device { kSoundBlaster, kPortDac, kGus };

struct Options {
  std::string file;                // the one playing now
  std::vector<std::string> files;  // all of them, played in turn
  Device device = Device::kSoundBlaster;
  std::optional<uint16_t> port;  // the device's default when not given
  uint16_t rate_hz = 15000;      // software mixing only: the card mixes at 44100 Hz
  bool rate_given = false;
  std::string wav_path;  // "" without --wav
  bool force = false;    // --force: --wav may replace an existing file
  std::optional<double> seconds;
  bool trace_rows = false;
  bool help = false;
  bool version = false;
  bool info = false;    // describe the modules, do not play them
  int loops = 1;        // times the song plays; 0 for ever (--loop inf)
  int start_order = 0;  // --start: the order play begins at

  uint16_t device_port() const;
};

// Parses the arguments after the program name; throws host::UsageError naming the
// problem.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace irvplay
