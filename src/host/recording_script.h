// The keys of a recording made without a script: the setup screen answered like a
// user with the emulated Sound Blaster (Enter, its port, IRQ 5, DMA 1), and the key
// with code 219 typed after one full cycle of the greetings, so the video runs from
// the setup screen to the credits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/scene_titles.h"

namespace host {

// The greetings scroll one cycle in 801 frames; two more frames for their set-up.
inline constexpr int kGreetingsCycleFrames = 801 + 2;
// About how long the recording script's run takes, in virtual time, for its
// progress bar: an estimate, the bar stays full when the run is longer.
inline constexpr pc::time_ns kRecordingLength_ns = 300'000'000'000;
// How long a recording holds the last screen after the program ended by itself.
inline constexpr pc::time_ns kRecordingHold_ns = 4'000'000'000;

// The setup answers; Space (no sound) when the machine has no Sound Blaster.
std::vector<ScriptKey> recording_setup_keys(std::optional<uint16_t> sb_port);

// From a trace line: the key that ends the greetings when this line marks their
// start, else nothing.
std::optional<ScriptKey> recording_key_for_trace(const std::string& line, pc::time_ns now_ns);

}  // namespace host
