// Greetings scroller: the greetings text scrolling up through the unchained picture.
#pragma once

#include <cstdint>

namespace effects {

inline constexpr uint8_t kEndKey = 219;
inline constexpr uint16_t kFirstScrollRow = 200;
inline constexpr uint16_t kLastScrollRow = 1000;

struct GreetingsState {
  uint8_t NextLine = 1;      // entry to draw next, 1..100
  uint16_t ScrollRow = 200;  // the view ends just above this virtual row
  uint8_t GreyLevel = 0;     // level of DAC entries 1..63, pulsing 10..63
  bool goingUp = true;       // pulse direction
  uint8_t lastKey = 0;       // last key read; anything but 219 at the start
};
extern GreetingsState greetings;

// Set-up: unchained mode, the ROM font, the text file, the scroll start.
void StartGreetings();
// One frame; true once the key 219 has been read.
bool GreetingsFrame();
// The whole scroller: returns after the frame in which it reads key 219.
void GreetingsScroller();

// The scroller state back to program start.
void ResetGreetingsScroller();

}  // namespace effects
