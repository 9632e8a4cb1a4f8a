// Greetings scroller: scrolls by moving the display start, one pixel row per frame.
#include "effects/greetings_scroller.h"

#include "effects/greetings_reader.h"
#include "effects/sine_scroller.h"
#include "effects/unchained_text.h"
#include "platform/pc.h"
#include "vga/vga_services.h"

namespace effects {

GreetingsState greetings;

namespace {

constexpr uint8_t kBrightest = 63;
constexpr uint8_t kDimmest = 10;
constexpr uint16_t kPictureRows = 800;  // lines are drawn at ScrollRow mod 800
constexpr uint16_t kScreenRows = 200;

void PulseGrey() {
  greetings.GreyLevel = static_cast<uint8_t>(greetings.GreyLevel + (greetings.goingUp ? 1 : -1));
  if (greetings.GreyLevel == kBrightest) {
    greetings.goingUp = false;
  } else if (greetings.GreyLevel == kDimmest) {
    greetings.goingUp = true;
  }
  for (uint16_t k = 1; k <= 63; ++k) {
    vga::SetDacEntry(static_cast<uint8_t>(k), greetings.GreyLevel, greetings.GreyLevel,
                     greetings.GreyLevel);
  }
}

}  // namespace

void StartGreetings() {
  SetUnchainedMode();
  GetRomFont();
  ReadGreetings();
  greetings = {};
}

bool GreetingsFrame() {
  vga::WaitRetrace();
  PulseGrey();
  if (greetings.ScrollRow % 8 == 0) {
    DrawTextLine(greetings.NextLine, greetings.ScrollRow % kPictureRows);
    greetings.NextLine = static_cast<uint8_t>(greetings.NextLine % kGreetingEntries + 1);
  }
  SetDisplayStart(static_cast<uint16_t>((greetings.ScrollRow - kScreenRows) * kUnchainedRowBytes));
  if (++greetings.ScrollRow > kLastScrollRow) {
    greetings.NextLine = 1;
    greetings.ScrollRow = kFirstScrollRow;
  }
  if (pc::key_pressed()) greetings.lastKey = pc::read_key();
  return greetings.lastKey == kEndKey;
}

void GreetingsScroller() {
  StartGreetings();
  while (!GreetingsFrame()) {
  }
}

void ResetGreetingsScroller() {
  greetings = {};
}

}  // namespace effects
