// The Esc check between scenes: takes the waiting keys, and on Esc stops the music and ends the
// program in text mode.
#include "driver/driver_state.h"
#include "driver/exit_screens.h"
#include "driver/fixed_values.h"
#include "driver/music_control.h"
#include "driver/text_colors.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "vga/vga_services.h"

namespace driver {

void CheckEscape() {
  while (pc::key_pressed()) {
    const uint8_t key = pc::read_key();
    if (key == 0) {
      pc::read_key();  // the scan code of an extended key goes with it
      continue;
    }
    if (key != kEsc) continue;
    StopSound();
    vga::SetTextMode();
    SetTextColors(7, 0);
    pc::halt(0);
  }
}

}  // namespace driver
