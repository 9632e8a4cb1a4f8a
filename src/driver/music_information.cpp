// The short screen between the setup and the first picture.
#include <string>

#include "driver/driver_state.h"
#include "driver/setup_screen.h"
#include "driver/text_colors.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "player/player_state.h"
#include "vga/vga_services.h"

namespace driver {

namespace {

// 31 steps of 25 ms; with music each adds 2 to the volume, up to 62.
void FadeMusicIn() {
  for (int step = 0; step <= 30; ++step) {
    pc::delay_ms(25);
    if (state.MusicOn == 1) player::MasterVolume = player::MasterVolume + 2;
  }
}

}  // namespace

void ShowMusicInformation() {
  vga::SetTextMode();
  pc::con_writeln("Music information:");
  pc::con_writeln("Speed: " + std::to_string(player::Speed));
  SetTextColors(10, 1);
  pc::con_goto_xy(35, 10);
  pc::con_write(" Ironvalve presents ");
  pc::delay_ms(1000);
  vga::FadeToBlackFast();
  vga::FadeToBlackFast();
  vga::SetGraphicsMode();
  FadeMusicIn();
}

}  // namespace driver
