#include "host/recording_script.h"

#include <cstdio>

#include "platform/vga.h"

namespace host {

std::vector<ScriptKey> recording_setup_keys(std::optional<uint16_t> sb_port) {
  if (!sb_port) return parse_key_script("@1.5 <Space>");
  char script[64];
  std::snprintf(script, sizeof script, "@1.5 <Enter> $%X<Enter> 5<Enter> 1<Enter>", *sb_port);
  return parse_key_script(script);
}

std::optional<ScriptKey> recording_key_for_trace(const std::string& line, pc::time_ns now_ns) {
  if (scene_of_trace(line) != kGreetingsScene) return std::nullopt;
  const pc::time_ns cycle_ns = kGreetingsCycleFrames * 1'000'000'000'000LL / pc::kRefreshMilliHz;
  return ScriptKey{.time_ns = now_ns + cycle_ns, .kind = ScriptKey::Kind::kAltCode, .code = 219};
}

}  // namespace host
