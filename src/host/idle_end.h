// The end of a headless run that nobody types into: once the key script is used up
// and the program has waited for nothing but a key for a minute of virtual time (in
// ReadKey on an empty buffer, or in the greetings, which only a key ends), the run
// would never end by itself, so the host ends it.
#pragma once

#include <optional>
#include <string>

#include "platform/device.h"

namespace host {

inline constexpr pc::time_ns kIdleEnd_ns = 60'000'000'000;

class IdleEnd {
 public:
  // From the program's trace: the greetings begin or a later scene does.
  void on_trace(const std::string& line, pc::time_ns now_ns);
  // Whether the run should end now. keys_left: the script still has keys to press;
  // last_key_ns: when it pressed its last one (or nothing).
  bool due(pc::time_ns now_ns, bool keys_left, std::optional<pc::time_ns> last_key_ns) const;
  // The line the host prints when it ends the run.
  static std::string message(pc::time_ns now_ns);

 private:
  std::optional<pc::time_ns> greetings_since_ns_;
};

}  // namespace host
