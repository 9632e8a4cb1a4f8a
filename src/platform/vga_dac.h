// The DAC: 256 entries of three 6-bit components behind a write index, a read index
// and one data port that steps red, green, blue, then on to the next entry. Inline, for
// the card's port routing: palette effects write the data port thousands of times a
// frame.
#pragma once

#include <cstdint>

#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace pc::vga {

inline constexpr uint8_t kDacComponentMask = 0x3F;
inline constexpr uint8_t kDacStateRead = 0x03;
inline constexpr uint8_t kDacStateWrite = 0x00;

inline void dac_write(uint16_t port, uint8_t value) {
  State& s = state();
  switch (port) {
    case kDacPelMask:
      s.dac_pel_mask = value;
      break;
    case kDacReadIndex:
      s.dac_read_index = value;
      s.dac_read_step = 0;
      s.dac_last_was_read = true;
      break;
    case kDacWriteIndex:
      s.dac_write_index = value;
      s.dac_write_step = 0;
      s.dac_last_was_read = false;
      break;
    case kDacData: {
      const uint8_t index = s.dac_write_index;
      const uint8_t step = s.dac_write_step;
      s.dac[index * 3 + step] = value & kDacComponentMask;
      // Blue ends the entry (without a branch: the steps come in an even rhythm).
      const bool entry_done = step == 2;
      s.dac_write_step = entry_done ? 0 : static_cast<uint8_t>(step + 1);
      s.dac_write_index = static_cast<uint8_t>(index + entry_done);
      break;
    }
    default:
      break;
  }
}

inline uint8_t dac_read(uint16_t port) {
  State& s = state();
  switch (port) {
    case kDacPelMask:
      return s.dac_pel_mask;
    case kDacReadIndex:
      return s.dac_last_was_read ? kDacStateRead : kDacStateWrite;
    case kDacWriteIndex:
      return s.dac_write_index;
    case kDacData: {
      const uint8_t value = s.dac[s.dac_read_index * 3 + s.dac_read_step];
      if (++s.dac_read_step == 3) {
        s.dac_read_step = 0;
        ++s.dac_read_index;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

}  // namespace pc::vga
