// The window's screenshots and recordings, into fresh files in the current folder:
// ironvalve-DATE-TIME-KIND.png and ironvalve-DATE-TIME.mp4 (-2, -3, ... when taken).
#pragma once

#include <string>

#include "host/capture/capture.h"
#include "platform/vga.h"

namespace host {

// Writes `picture` as ironvalve-DATE-TIME-KIND.png and says so (or that it could
// not) on standard error.
void save_screenshot(const std::string& kind, const pc::Frame& picture);

// Starts recording a video through `capture`, or stops the one running, and says
// what happened on standard error.
void toggle_recording(Capture& capture);

}  // namespace host
