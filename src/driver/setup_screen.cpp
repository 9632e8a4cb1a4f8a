// The setup screen: its text, its keys and the sound card answers, up to the first picture.
#include "driver/setup_screen.h"

#include <string>

#include "driver/driver_state.h"
#include "driver/fixed_values.h"
#include "driver/music_control.h"
#include "driver/text_colors.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace driver {

namespace {

void WriteSetupScreen() {
  SetTextColors(10, 0);
  pc::con_writeln("Moonhammer Multichannel Sound ++ Setup version 2.0 (This Rulz)");
  SetTextColors(15, 0);
  pc::con_writeln("--" + std::string(2, kSingleLine) + std::string(33, kDoubleLine) + "|||" +
                  std::string(32, kDoubleLine) + kSingleLine + "---");
  pc::con_writeln();
  pc::con_writeln("Please select a Soundcard:");
  pc::con_writeln(std::string(27, kSingleLine));
  pc::con_writeln("Enter - Sound Blaster");
  pc::con_writeln("Space - Nosound");
  pc::con_writeln("Esc   - Trash demo (VIVAziz)");
  pc::con_writeln();
}

// Reads keys without echo until Enter, Esc or Space, dropping any other (both codes if extended).
uint8_t ReadSetupKey() {
  for (;;) {
    const uint8_t key = pc::read_key();
    if (key == 0) {
      pc::read_key();
      continue;
    }
    if (key == kEnter || key == kEsc || key == kSpace) return key;
  }
}

[[noreturn]] void GetLost() {
  SetTextColors(7, 0);
  pc::con_clr_scr();
  pc::con_writeln("Hey man, get lost...");
  pc::con_writeln();
  pc::halt(0);
}

void ReadSoundSetup() {
  pc::con_writeln();
  pc::con_write("Please enter portnumber (Ex. $230): ");
  state.SoundSetup.port = pc::con_read_word();
  pc::con_write("Please enter IRQ  (Ex. 5): ");
  state.SoundSetup.irq = pc::con_read_word();
  pc::con_write("Please enter DMAChannel (Ex. 1): ");
  state.SoundSetup.dma = pc::con_read_word();
}

}  // namespace

void RunSetupScreen() {
  WriteSetupScreen();
  state.SetupKey = ReadSetupKey();
  if (state.SetupKey == kEsc) GetLost();
  if (state.SetupKey == kEnter) {
    ReadSoundSetup();
    StartSound();
  }
  // Space: no sound; MusicOn stays 0.
}

}  // namespace driver
