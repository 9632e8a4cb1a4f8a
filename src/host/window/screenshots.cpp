// The window's screenshots and recordings, named by the date and time.
#include "host/window/screenshots.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/capture/png_writer.h"

namespace host {

namespace {

// A file name in the current folder that does not exist yet: PREFIX-DATE-TIME[-N]SUFFIX.
std::string fresh_name(const std::string& what, const std::string& extension) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = "ironvalve-" + std::string(stamp) + (what.empty() ? "" : "-" + what);
  std::string name = base + extension;
  for (int n = 2; std::filesystem::exists(name); ++n) {
    name = base + "-" + std::to_string(n) + extension;
  }
  return name;
}

}  // namespace

void save_screenshot(const std::string& kind, const pc::Frame& picture) {
  const std::string name = fresh_name(kind, ".png");
  if (write_png(name, picture.width, picture.height, picture.rgb)) {
    std::fprintf(stderr, "ironvalve: screenshot %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "ironvalve: cannot write screenshot %s\n", name.c_str());
  }
}

void toggle_recording(Capture& capture) {
  if (capture.recording()) {
    const std::string error = capture.stop_video();
    std::fprintf(stderr, "ironvalve: %s\n", error.empty() ? "recording stopped" : error.c_str());
    return;
  }
  const std::string name = fresh_name("", ".mp4");
  const std::string error = capture.start_video(name);
  std::fprintf(stderr, "ironvalve: %s\n",
               error.empty() ? ("recording to " + name).c_str() : error.c_str());
}

}  // namespace host
