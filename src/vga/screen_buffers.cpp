// Off-screen buffers of 64000 bytes from the heap, laid out like the screen.
#include <cstring>

#include "platform/costs.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "vga/vga_ports.h"
#include "vga/vga_services.h"

namespace vga {

ScreenBuffer AllocScreenBuffer() {
  return static_cast<ScreenBuffer>(pc::heap_get_mem(kScreenBytes));
}

void FreeScreenBuffer(ScreenBuffer buffer) {
  pc::heap_free_mem(buffer, kScreenBytes);
}

void FillScreen(uint8_t value, Target target) {
  if (target.buffer == nullptr) {
    pc::vram_fill(0, value, kScreenBytes);
  } else {
    std::memset(target.buffer, value, kScreenBytes);
    pc::charge_ns(kScreenBytes * pc::costs::kMemBlockPerByte_ns);
  }
}

// One block copy; it does not wait for retrace.
void CopyBufferToScreen(ScreenBuffer buffer) {
  pc::vram_write_block(0, buffer, kScreenBytes);
}

}  // namespace vga
