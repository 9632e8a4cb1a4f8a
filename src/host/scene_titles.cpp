#include "host/scene_titles.h"

#include <array>
#include <cstdio>

namespace host {

namespace {

// Index 0 is the part before the scene script; 1..26 the scenes in order.
constexpr std::array<std::string_view, kSceneCount + 1> kSceneTitles = {
    "setup screen",     // start screen, setup, the tune's information
    "opening card",     // 1: the group's name
    "presents",         // 2
    "crash flash",      // 3: a fake crash, only without sound
    "presents fades",   // 4: waits for the tune's second pattern
    "title",            // 5: the built-in title, shown and faded
    "zoom",             // 6: the mosaic zoom of the title
    "starfield",        // 7
    "test card",        // 8: colour bands cycling
    "mountain lake",    // 9
    "lake fades",       // 10
    "sine scroller",    // 11
    "ringed planet",    // 12
    "eclipse",          // 13
    "chrome spheres",   // 14
    "grey contours",    // 15: the spheres in cycling grey bands
    "moneybag",         // 16
    "printer",          // 17: the printer joke
    "printer in blue",  // 18: its text recoloured by the blue ramp
    "font title",       // 19: the title in the PCX font
    "logo",             // 20
    "curtain",          // 21: the logo smeared and curtained
    "made by",          // 22: code and graphics
    "made by, music",   // 23: music and thanks
    "cards fade",       // 24
    "greetings",        // 25
    "credits",          // 26: the closing text screen
};

}  // namespace

std::string_view scene_title(int scene) {
  if (scene < 0 || scene > kSceneCount) return {};
  return kSceneTitles[static_cast<size_t>(scene)];
}

std::optional<int> scene_of_trace(std::string_view line) {
  constexpr std::string_view kTag = " scene ";
  const size_t at = line.find(kTag);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  // The time before the tag: digits and one point.
  for (size_t i = 0; i < at; ++i) {
    const char c = line[i];
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  const std::string_view digits = line.substr(at + kTag.size());
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int scene = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    scene = scene * 10 + (c - '0');
  }
  if (scene < 1 || scene > kSceneCount) return std::nullopt;
  return scene;
}

std::string clock_text(pc::time_ns time_ns) {
  const int64_t seconds = time_ns > 0 ? time_ns / 1'000'000'000 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string position_text(pc::time_ns time_ns, int scene) {
  return clock_text(time_ns) + " " + std::string(scene_title(scene));
}

}  // namespace host
