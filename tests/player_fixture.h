// A fresh machine whose current directory is the test folder of the module builder,
// with the player and sound state back at program start.
#pragma once

#include <string>

#include "driver/demo_reset.h"
#include "machine_fixture.h"
#include "module_builder.h"
#include "player/mod_loader.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/mixing_setup.h"
#include "sound/sound_state.h"
#include "sound/step_table.h"

class PlayerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    driver::ResetDemo();
  }
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.data_dir = modtest::TempFolder().string();
    c.heap_kb = heap_kb_;
    return c;
  }
  // Writes the module as `name` and loads it.
  bool Load(const modtest::ModuleBuilder& m, const std::string& name = "test.mod") {
    modtest::WriteFile(name, m.Bytes());
    return player::LoadModule(name);
  }
  // Playback state as StartMusic leaves it, without the timer: tests call
  // player::ProcessTick themselves.
  void StartPlayback(uint16_t rate = 15000) {
    sound::PrepareMixing(rate);
    player::ResetPlayback();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) player::ProcessTick();
  }
  uint32_t heap_kb_ = 560;
};
