// What each part of the show is called where a viewer sees it: the window's title bar,
// the video's chapters, the web page's timeline. The demo's trace marks the start of
// each of its 26 scenes ("SECONDS scene N"); before scene 1 come the start screen, the
// setup screen and the tune's information, together called part 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace host {

inline constexpr int kSceneCount = 26;
// The greetings scroller and the credits screen that closes the show.
inline constexpr int kGreetingsScene = 25;
inline constexpr int kCreditsScene = 26;

// The title of scene 1..26, or of part 0 ("setup screen"); "" out of range.
std::string_view scene_title(int scene);

// The scene a trace line marks the start of ("12.345678 scene 17"), or nothing.
std::optional<int> scene_of_trace(std::string_view line);

// "m:ss" of a virtual time (whole seconds, rounded down): "1:27", "12:05".
std::string clock_text(pc::time_ns time_ns);

// What the window's title and the page show for a moment: "1:27 printer".
std::string position_text(pc::time_ns time_ns, int scene);

}  // namespace host
