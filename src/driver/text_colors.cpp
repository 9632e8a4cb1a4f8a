// Setting the console's foreground and background colours.
#include "driver/text_colors.h"

#include "platform/console.h"

namespace driver {

void SetTextColors(uint8_t foreground, uint8_t background) {
  pc::con_text_background(background & 7);
  // The console blinks colours 16..31.
  const bool blink = (foreground & 0xF0) != 0;
  pc::con_text_color(static_cast<uint8_t>((foreground & 0x0F) | (blink ? 0x10 : 0)));
}

}  // namespace driver
