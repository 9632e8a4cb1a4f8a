// The text-mode sound setup screen and what follows it up to the first picture.
#pragma once

namespace driver {

// Shows the setup screen and takes the user's choice: Esc ends the program, Enter
// reads the Sound Blaster's settings and starts the music, Space goes on silently.
void RunSetupScreen();

// The music-information screen, the presents line, the two fast fades, graphics
// mode and the music fade-in.
void ShowMusicInformation();

}  // namespace driver
