// The command line of `ironvalve`: the virtual PC's settings and the host's own
// (script, capture, window). The demo itself reads no command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/manual.h"
#include "host/timeline.h"
#include "platform/machine.h"

namespace host {

// The cards' base ports (--sb-port, --dac-port, --gus-port: one option for each card of
// the device table) are the CardPorts this derives from.
struct Options : pc::CardPorts {
  bool headless = false;  // --headless given
  bool help = false;
  bool version = false;  // --version given
  // --data DIR; without it ironvalve looks for the demo's files (find_data_folder).
  std::optional<std::string> data_dir;
  std::optional<std::string> keys;       // --keys SCRIPT
  std::optional<std::string> keys_file;  // --keys-file FILE
  std::optional<pc::time_ns> until_ns;   // --until T (seconds or m:ss)
  int until_scene = 0;                   // --until scene:N: the end when scene N begins
  // --from T: the outputs begin there (a silent replay up to it); the window starts there.
  std::optional<ShowMoment> from;
  std::string trace_path;  // "" none, "-" standard error
  std::string frames_dir;  // "" none
  uint64_t first_frame = 0;
  uint64_t last_frame = UINT64_MAX;  // inclusive
  std::string wav_path;
  std::string video_path;        // --video: a headless run written as a video
  std::string chapters_path;     // --chapters FILE: the scenes as ffmpeg's metadata file
  std::string record_keys_path;  // --record-keys FILE: the session's keys as a key script
  bool stats = false;
  bool force = false;  // --force: outputs may replace existing files
  uint32_t heap_kb = 560;
  bool host_clock = false;
  bool no_fpu = false;      // --no-fpu: a machine without a numeric co-processor
  bool fullscreen = false;  // --fullscreen: the window starts full screen
  int scale = 3;            // --scale N: the window is N times 320x240

  static constexpr int kMaxScale = 8;

  bool operator==(const Options&) const = default;
};

// Parses the arguments after the program name. Throws UsageError naming the problem.
Options parse_options(const std::vector<std::string>& args);

// The script of --keys or --keys-file (empty without either); UsageError when the
// file cannot be read or the script is bad.
std::vector<ScriptKey> load_key_script(const Options& options);

// The virtual PC's settings. With --clock host the real-time clock starts at the
// host's local time now.
pc::MachineConfig machine_config(const Options& options);

// The options as the manual and --help list them.
std::vector<ManualItem> option_items();

}  // namespace host
