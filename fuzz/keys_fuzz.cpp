// Fuzzes the hosts' key script parser: any text is either refused with a UsageError or
// gives keys within the script's bounds, in time order, each one a key the keyboard
// knows. The keys are pressed (the BIOS buffer drops what does not fit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/key_script.h"
#include "host/usage_error.h"
#include "platform/keyboard.h"
#include "platform/subsystems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::vector<host::ScriptKey> keys;
  try {
    keys = host::parse_key_script(script);
  } catch (const host::UsageError&) {
    return 0;
  }
  if (script.size() > host::kMaxKeyScriptBytes || keys.size() > host::kMaxScriptKeys) std::abort();
  // No more keys than the script has characters (each key takes one at least).
  if (keys.size() > script.size()) std::abort();
  pc::time_ns last_ns = 0;
  for (const host::ScriptKey& key : keys) {
    if (key.time_ns < last_ns) std::abort();
    last_ns = key.time_ns;
    switch (key.kind) {
      case host::ScriptKey::Kind::kChar:
        if (key.code == 0) std::abort();
        break;
      case host::ScriptKey::Kind::kAltCode:
        if (key.code == 0) std::abort();
        break;
      case host::ScriptKey::Kind::kNamed:
        if (!pc::push_named_key(key.name)) std::abort();
        continue;
    }
    host::press_key(key);
  }
  pc::reset_keyboard();
  return 0;
}
