// The sequencer: map mask (which planes a write reaches) and memory mode (chain-4).
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc::vga {

void seq_write(uint16_t port, uint8_t value) {
  State& s = state();
  if (port == kSeqIndex) {
    s.seq_index = value;
  } else if (s.seq_index < kSeqCount) {
    s.seq[s.seq_index] = value;
  }
}

uint8_t seq_read(uint16_t port) {
  const State& s = state();
  if (port == kSeqIndex) return s.seq_index;
  return s.seq_index < kSeqCount ? s.seq[s.seq_index] : 0xFF;
}

bool chained() {
  return (state().seq[kSeqMemoryMode] & kSeqChain4) != 0;
}

}  // namespace pc::vga
