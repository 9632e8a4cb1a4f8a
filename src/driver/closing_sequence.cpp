// The end of the demo: the music fades out and stops, and the credits are written in
// 80-column text mode.
#include <string>

#include "driver/exit_screens.h"
#include "driver/fixed_values.h"
#include "driver/music_control.h"
#include "driver/text_colors.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "player/player_state.h"
#include "vga/vga_services.h"

namespace driver {

namespace {

constexpr char kCreditLine[] = "  Ironvalve 1996 - code by Valvekeeper of IV  ";
static_assert(sizeof kCreditLine - 1 == 46);

// v + 1 steps of 25 ms, each lowering the volume by one while it is above 1.
void FadeMusicOut() {
  const uint16_t steps = static_cast<uint16_t>(player::MasterVolume + 1);
  for (uint16_t step = 0; step < steps; ++step) {
    pc::delay_ms(25);
    if (player::MasterVolume > 1) player::MasterVolume = player::MasterVolume - 1;
  }
}

void WriteCredits() {
  SetTextColors(15, 1);
  pc::con_writeln(std::string(46, ' '));
  pc::con_writeln(kCreditLine);
  pc::con_writeln("  " + std::string(42, kDoubleLine) + "  ");
  SetTextColors(138, 1);
  pc::con_writeln("    Look out for something from Ironvalve     ");
  SetTextColors(11, 1);
  pc::con_writeln("             Any Web, Any Time...             ");
  pc::con_writeln(std::string(46, ' '));
  pc::con_text_background(0);
  for (int i = 0; i < 5; ++i) pc::con_writeln();
  pc::con_writeln("                     How can I get something from you?");
  pc::con_writeln(std::string(21, ' ') + std::string(33, kDoubleLine));
  pc::con_writeln("                      Look at our website at internet");
}

}  // namespace

void ClosingSequence() {
  FadeMusicOut();
  StopSound();
  vga::SetTextMode();
  pc::con_text_mode(pc::kCo80);
  WriteCredits();
  pc::con_goto_xy(1, 24);
  pc::halt(0);
}

}  // namespace driver
