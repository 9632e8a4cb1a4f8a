// Stand-in until the loader lands.
#include "player/mod_loader.h"

namespace player {
bool LoadModule(const std::string&) { return false; }
}  // namespace player
