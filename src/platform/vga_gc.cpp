// The graphics controller; of its registers only the read map select takes effect.
#include "platform/vga_internal.h"

namespace pc::vga {

void gc_write(uint16_t port, uint8_t value) {
  State& s = state();
  if (port == kGcIndex) {
    s.gc_index = value;
  } else if (s.gc_index < kGcCount) {
    s.gc[s.gc_index] = value;
  }
}

uint8_t gc_read(uint16_t port) {
  const State& s = state();
  if (port == kGcIndex) return s.gc_index;
  return s.gc_index < kGcCount ? s.gc[s.gc_index] : 0xFF;
}

}  // namespace pc::vga
