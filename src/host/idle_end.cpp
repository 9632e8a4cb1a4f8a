#include "host/idle_end.h"

#include <algorithm>
#include <cstdio>

#include "host/scene_titles.h"
#include "platform/keyboard.h"

namespace host {

void IdleEnd::on_trace(const std::string& line, pc::time_ns now_ns) {
  const std::optional<int> scene = scene_of_trace(line);
  if (!scene) return;
  greetings_since_ns_ =
      *scene == kGreetingsScene ? std::optional<pc::time_ns>(now_ns) : std::nullopt;
}

bool IdleEnd::due(pc::time_ns now_ns, bool keys_left,
                  std::optional<pc::time_ns> last_key_ns) const {
  if (keys_left) return false;
  std::optional<pc::time_ns> since = pc::read_key_waiting_since();
  if (greetings_since_ns_ && (!since || *greetings_since_ns_ < *since)) since = greetings_since_ns_;
  if (!since) return false;
  const pc::time_ns idle_from = std::max(*since, last_key_ns.value_or(0));
  return now_ns - idle_from >= kIdleEnd_ns;
}

std::string IdleEnd::message(pc::time_ns now_ns) {
  char text[160];
  std::snprintf(text, sizeof text,
                "no keys left and the program has waited only for a key for %d s; "
                "ending it at %.3f s",
                static_cast<int>(kIdleEnd_ns / 1'000'000'000), static_cast<double>(now_ns) / 1e9);
  return text;
}

}  // namespace host
