// An index register and the data registers it selects, as the VGA's sequencer, graphics
// controller and CRTC each have behind an index port and the data port after it.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

template <uint16_t kIndexPort, int kCount>
struct IndexedRegisters {
  uint8_t index = 0;
  std::array<uint8_t, kCount> values{};

  // Every port routed here other than the index port is the data port. An index past
  // the last register reads 0xFF and takes no writes.
  uint8_t read(uint16_t port) const {
    if (port == kIndexPort) return index;
    return index < kCount ? values[index] : 0xFF;
  }
  void write(uint16_t port, uint8_t value) {
    if (port == kIndexPort) {
      index = value;
    } else if (index < kCount) {
      values[index] = value;
    }
  }

  uint8_t& operator[](int i) { return values[i]; }
  uint8_t operator[](int i) const { return values[i]; }
};

}  // namespace pc
