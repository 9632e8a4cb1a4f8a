// The 26 scenes in order. With music most scenes end on the tune's position; with no
// sound on a delay or a pass count. A waiting key ends every wait early.
#include "driver/scene_script.h"

#include "driver/driver_state.h"
#include "driver/exit_screens.h"
#include "effects/band_rotation.h"
#include "effects/greetings_scroller.h"
#include "effects/mosaic_dissolve.h"
#include "effects/palette_snapshot.h"
#include "effects/pcx_title.h"
#include "effects/ramp_palettes.h"
#include "effects/sine_scroller.h"
#include "effects/starfield.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "player/player_state.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

namespace driver {

namespace {

using player::SongPattern;
using player::SongPosition;
using player::SongRow;

void Scene(int64_t number) {
  pc::trace("scene", number);
}

void ShowTitleOnce() {
  const vga::BuiltinPicture title = vga::TitlePicture();
  vga::ShowPicture(title.pixels, title.palette);
  pc::delay_ms(256);
  vga::FadeToBlack();
}

// A raw picture without a palette file, read straight into display memory.
void ShowMoneybag() {
  const pc::FileHandle file = pc::open_or_fail("Moneybag.Irv");
  pc::read_to_vram_or_fail(file, 0, 64000);
  pc::dos_close(file);
}

}  // namespace

void RunSceneScript() {
  Scene(1);
  vga::LoadPicture("pr1");
  pc::delay_ms(200);
  vga::FadeToBlack();

  Scene(2);
  vga::LoadPicture("pr2");
  pc::delay_ms(200);

  Scene(3);
  if (state.MusicOn == 0) {
    CrashFlash();
    vga::SetGraphicsMode();
  }

  Scene(4);
  vga::FadeToBlack();
  SongWait(SongPattern, 1, 0);

  Scene(5);
  LoopingScene(ShowTitleOnce, SongPattern, 2, 3);

  Scene(6);
  effects::MosaicZoom();
  SongWait(SongPattern, 3, 0);

  Scene(7);
  effects::InitStarfield();
  LoopingScene(effects::StarfieldFrame, SongPattern, 4, 500);

  Scene(8);
  vga::LoadPicture("Test");
  LoopingScene(effects::PaletteBandRotation, SongPattern, 5, 5);

  Scene(9);
  vga::LoadPicture("patch");
  SongWait(SongPattern, 6, 2000);

  Scene(10);
  vga::FadeToBlack();
  CheckEscape();

  Scene(11);
  vga::SetGraphicsMode();
  effects::GetRomFont();
  effects::BuildWaveTable();
  effects::RunSineScroller();
  CheckEscape();

  Scene(12);
  vga::LoadPicture("Quella7");
  SongWait(SongPattern, 9, 2000);

  Scene(13);
  vga::LoadPicture("Quella72");
  SongWait(SongPattern, 10, 2000);

  Scene(14);
  vga::LoadPicture("Merinda3");
  SongWait(SongRow, 32, 2000);

  Scene(15);
  effects::SetGreyRamp();
  LoopingScene(effects::GreyRampPass, SongPosition, 11, 20);

  Scene(16);
  ShowMoneybag();
  effects::SetBlueRamp();
  effects::SavePalette();
  LoopingScene(effects::RotateSavedPalette, SongPosition, 12, 100);

  Scene(17);
  PrinterJoke();

  Scene(18);
  LoopingScene(effects::BlueRampPass, SongPosition, 13, 10);

  Scene(19);
  vga::SetGraphicsMode();
  effects::RunTitle(state.MusicOn);
  CheckEscape();

  Scene(20);
  const vga::BuiltinPicture logo = vga::LogoPicture();
  vga::ShowPicture(logo.pixels, logo.palette);
  SongWait(SongPosition, 15, 2000);

  Scene(21);
  effects::CurtainDissolve(CheckEscape);
  vga::FadeToBlack();
  pc::delay_ms(200);

  Scene(22);
  vga::LoadPicture("MadeBy");
  SongWait(SongPosition, 16, 2000, /*checkEscape=*/false);

  Scene(23);
  vga::LoadPicture("MadeBy2");
  SongWait(SongPosition, 17, 2000);

  Scene(24);
  vga::FadeToBlack();

  Scene(25);
  effects::GreetingsScroller();
  vga::FadeToBlack();

  Scene(26);
  ClosingSequence();
}

}  // namespace driver
