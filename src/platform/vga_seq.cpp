// The sequencer: map mask (which planes a write reaches) and memory mode (chain-4).
#include "platform/vga_internal.h"

namespace pc::vga {

bool chained() {
  return (state().seq[kSeqMemoryMode] & kSeqChain4) != 0;
}

}  // namespace pc::vga
