// Full-screen pictures: file pairs (".Irv" pixels, ".Pal" palette) and the two
// pictures built into the program.
#pragma once

#include <cstdint>
#include <string>

namespace vga {

// The palette of the last picture file loaded; palette effects change it in place.
// ResetVga clears it.
extern uint8_t LoadedPalette[768];

void LoadPicture(const std::string& name);
void ShowPicture(const uint8_t* pixels, const uint8_t* palette);

// The built-in pictures: 64000 pixel bytes followed by 768 palette bytes.
struct BuiltinPicture {
  const uint8_t* pixels;
  const uint8_t* palette;
};
BuiltinPicture TitlePicture();  // module moon3256
BuiltinPicture LogoPicture();   // module iv

// Module initialisation: each writes its start-up line to the console.
void InitTitlePicture();
void InitLogoPicture();

}  // namespace vga
