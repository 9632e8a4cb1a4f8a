#include "driver/music_control.h"

#include "driver/driver_state.h"
#include "driver/fixed_values.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "sound/device_control.h"
#include "sound/sound_state.h"

namespace driver {

namespace {

[[noreturn]] void GiveUp(const char* message) {
  pc::con_writeln(message);
  pc::halt(0);
}

}  // namespace

void StartSound() {
  if (!sound::OpenDevice(sound::kDeviceSoundBlaster, state.SoundSetup.port)) {
    GiveUp("Sound device error");
  }
  if (!player::LoadModule(state.ModuleName) && !player::LoadModule(state.ModuleName + ".mod")) {
    GiveUp("File error! Can't load mod file");
  }
  if (!sound::StartMusic(kMixRate)) {
    // A DSP that takes no command fails as one that never gave its ready byte.
    if (sound::state.dspGaveUp != 0) GiveUp("Sound device error");
    pc::con_text_background(0);
    pc::con_clr_scr();
    GiveUp("Invalid rate");
  }
  player::MasterVolume = 0;  // the tune starts silent; the fade-in raises it
  state.MusicOn = 1;
}

void PauseSound() {
  if (state.MusicOn == 1) sound::PauseMusic();
}

void ResumeSound() {
  if (state.MusicOn == 1) sound::ResumeMusic();
}

void StopSound() {
  if (state.MusicOn == 1) sound::StopMusic();
}

}  // namespace driver
