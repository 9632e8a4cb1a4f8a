#include "host/help_text.h"

#include "host/options.h"
#include "host/version.h"
#include "platform/device_table.h"

namespace host {

std::string help_text() {
  return usage_text() + R"(
keys on the setup screen:
  Enter                 Sound Blaster (answer port $)" +
         pc::port_text(pc::kSbDevice.default_port) + R"(, IRQ 5, DMA 1)
  Space                 no sound
  Esc                   leave at once
keys during the demo:
  any key               ends the current scene
  Esc                   ends the demo (up to the greetings)
  Alt + 2 1 9           (keypad or top-row digits) ends the greetings scroller
hot keys of the window (never passed to the demo):
  Alt+Enter             full screen on/off
  Pause, Alt+Pause      pause on/off (virtual time and sound stop)
  Ctrl+F5               screenshot at the VGA's own resolution
  Alt+F5                screenshot as shown in the window
  Ctrl+F7               start/stop recording a video (.mp4, a chapter per scene)
  Ctrl+Left, Ctrl+Right the previous / next scene (a silent replay of the keys)
  Ctrl+[, Ctrl+]        10 s back / forward
moments (--from, --until): 87.3 (seconds), 1:27 (m:ss), scene:17 (a scene's start)
video containers (--video FILE, by its extension; needs ffmpeg; a chapter per scene):
  .mp4                  H.264 + AAC
  .mkv                  FFV1 + FLAC (lossless)
  .webm                 VP9 + Opus
  other extensions      whatever ffmpeg chooses for them
)";
}

std::string version_text() {
  return std::string("ironvalve ") + kVersion +
         "\nthe demo and its module player on a virtual PC\n";
}

}  // namespace host
