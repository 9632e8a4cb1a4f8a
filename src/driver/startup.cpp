// The program's entry: the modules start up in order, then the main routine runs
// from the start-screen fade through the setup screen into the scene script.
#include "driver/demo_reset.h"
#include "driver/driver_state.h"
#include "driver/ironvalve.h"
#include "driver/scene_script.h"
#include "driver/setup_screen.h"
#include "platform/runtime.h"
#include "player/player_state.h"
#include "sound/exit_cleanup.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

namespace driver {

namespace {

void InitModules() {
  vga::InitVga();
  vga::InitTitlePicture();  // module moon3256: its start-up line
  vga::InitLogoPicture();   // module iv: its start-up line
  sound::InstallExitCleanup();
}

}  // namespace

void ProgramMain() {
  ResetDemo();              // every module as a freshly loaded program finds it
  pc::check_coprocessor();  // the run time's own start, before any module's
  InitModules();
  vga::FadeToBlack();  // the start screen with the two start-up lines
  state.ModuleName = "irvsong.mod";
  player::MasterVolume = 0;
  state.MusicOn = 0;
  vga::SetTextMode();
  RunSetupScreen();
  ShowMusicInformation();
  RunSceneScript();
}

}  // namespace driver
