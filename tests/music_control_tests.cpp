// The demo with music, run in-process: the sound start of the Enter branch and its
// failures, the tune timing the scenes, the pause of the printer joke and the stops.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo_fixture.h"
#include "driver/driver_state.h"
#include "effects/greetings_reader.h"
#include "effects/greetings_scroller.h"
#include "effects/palette_snapshot.h"
#include "effects/pcx_title.h"
#include "effects/ramp_palettes.h"
#include "effects/sine_scroller.h"
#include "effects/starfield.h"
#include "module_builder.h"
#include "sound/exit_cleanup.h"
#include "sound/sound_state.h"
#include "stuck_dsp.h"
#include "vga/pictures.h"

namespace {

using demo_test::HostScript;
using demo_test::RunProgram;
using demo_test::ScenesRun;
using demo_test::SceneStart;
using demo_test::ScreenText;

// 22 orders, pattern k at order k, a note on the first row so the tune is heard.
std::vector<uint8_t> Tune() {
  modtest::ModuleBuilder mod;
  mod.songLength = 22;
  for (int k = 0; k < 22; ++k) mod.orders[k] = static_cast<uint8_t>(k);
  mod.AddRampSample(1, 2000).loopLength = 500;
  mod.sample(1).loopStart = 250;
  for (int k = 0; k < 22; ++k) mod.SetCell(k, 0, 0, {1, 428, 0, 0});
  return mod.Bytes();
}

std::vector<uint8_t> TestTune() {
  static const std::vector<uint8_t> tune = Tune();
  return tune;
}

class MusicRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_test::WriteDemoFiles(dir_);
    dir_.write("irvsong.mod", TestTune());
    Restart();
  }
  void TearDown() override { host_.reset(); }

  // Power on; Enter and the Sound Blaster's settings typed on the setup screen, and
  // key 219 a second into the greetings. With stuck_dsp the machine has a DSP at 230
  // that never takes a byte.
  void Restart(const std::string& port = "$220", bool stuck_dsp = false) {
    host_.reset();
    const pc::MachineConfig config = demo_test::ConfigFor(dir_);
    pc::DeviceList devices = pc::devices_for(config);
    if (stuck_dsp) devices.push_back(std::make_unique<testutil::StuckDsp>(0x230));
    pc::machine().reset(config, std::move(devices));
    driver::ResetDemo();
    host_ = std::make_unique<HostScript>();
    demo_test::TypeAt(*host_, 1.5, "\r" + port + "\r5\r1\r");
    host_->AtScene(
        25, [] { pc::push_alt_code(219); }, 1.0);
  }

  static bool TimerGivenBack() {
    return pc::machine().vector(8) == &pc::bios_timer_handler &&
           pc::machine().device<pc::Pit>()->period_ticks() == 65536u;
  }

  demo_test::DataDir dir_;
  std::unique_ptr<HostScript> host_;
};

TEST_F(MusicRunTest, TheTuneTimesTheScenesFromStartToCredits) {
  std::string info;
  host_->AtTime(2.6, [&] { info = ScreenText(); });
  // What the player shows as each scene starts.
  struct Seen {
    uint16_t pattern, position, row, volume;
  };
  std::map<int, Seen> seen;
  for (int scene = 1; scene <= 26; ++scene) {
    host_->AtScene(scene, [&seen, scene] {
      seen[scene] = {player::SongPattern, player::SongPosition, player::SongRow,
                     player::MasterVolume};
    });
  }
  Seen joke_end{};
  host_->AtScene(
      17,
      [&] {
        joke_end = {player::SongPattern, player::SongPosition, player::SongRow, 0};
      },
      5.9);

  EXPECT_EQ(RunProgram(), 0);
  std::vector<int> all(26);
  for (int i = 0; i < 26; ++i) all[i] = i + 1;
  EXPECT_EQ(ScenesRun(), all);
  EXPECT_EQ(driver::state.MusicOn, 1);
  EXPECT_EQ(driver::state.SoundSetup.port, 0x220);

  EXPECT_EQ(info.rfind("Music information:\nSpeed: 6\n", 0), 0u) << info;
  EXPECT_EQ(seen[1].volume, 62);  // faded in
  // No crash flash with music: the only 40-column screen is the printer joke's.
  int forty_column_sets = 0;
  for (const auto& mode : demo_test::TraceEvents("mode")) forty_column_sets += mode.value == "1";
  EXPECT_EQ(forty_column_sets, 1);

  // Each waiting scene hands over as the tune reaches its value.
  struct Handover {
    int next_scene;
    uint16_t Seen::*variable;
    uint16_t value;
  };
  const Handover handovers[] = {
      {5, &Seen::pattern, 1},    {6, &Seen::pattern, 2},    {7, &Seen::pattern, 3},
      {8, &Seen::pattern, 4},    {9, &Seen::pattern, 5},    {10, &Seen::pattern, 6},
      {13, &Seen::pattern, 9},   {14, &Seen::pattern, 10},  {15, &Seen::row, 32},
      {16, &Seen::position, 11}, {17, &Seen::position, 12}, {19, &Seen::position, 13},
      {20, &Seen::position, 14}, {21, &Seen::position, 15}, {23, &Seen::position, 16},
      {24, &Seen::position, 17},
  };
  for (const Handover& h : handovers) {
    EXPECT_EQ(seen[h.next_scene].*h.variable, h.value) << "scene " << h.next_scene;
  }

  // The printer joke holds the tune still for its six seconds.
  EXPECT_EQ(joke_end.position, seen[17].position);
  EXPECT_EQ(joke_end.row, seen[17].row);
  EXPECT_EQ(seen[18].position, seen[17].position);
  EXPECT_EQ(seen[18].row, seen[17].row);

  // The fade-out, then the timer and its vector given back before the credits.
  EXPECT_EQ(player::MasterVolume, 1);
  EXPECT_TRUE(TimerGivenBack());
  EXPECT_NE(ScreenText().find("Look out for something from Ironvalve"), std::string::npos);
  const auto modes = demo_test::TraceEvents("mode");
  EXPECT_GE(modes.back().seconds - SceneStart(26), 1.575);
}

TEST_F(MusicRunTest, EscStopsTheMusicBeforeTextMode) {
  host_->AtScene(
      9, [] { pc::push_named_key("Esc"); }, 1.0);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(ScenesRun().back(), 9);
  EXPECT_TRUE(TimerGivenBack());
  EXPECT_EQ(pc::bios_video_mode(), 0x03);
  EXPECT_EQ(ScreenText(), "");
}

TEST_F(MusicRunTest, TheSecondLoadAttemptAppendsMod) {
  dir_.remove("irvsong.mod");
  dir_.write("irvsong.mod.mod", TestTune());
  host_->AtScene(4, [] { pc::push_named_key("Esc"); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(driver::state.MusicOn, 1);
  EXPECT_EQ(ScenesRun().back(), 4);
}

TEST_F(MusicRunTest, SoundStartFailuresWriteOneLineUnderThePrompts) {
  struct Case {
    const char* what;
    std::string port;
    std::vector<uint8_t> module;  // empty: no file
    std::string message;
    bool stuck_dsp = false;
  };
  const Case cases[] = {
      {"no card at the port", "$240", TestTune(), "Sound device error"},
      {"no module", "$220", {}, "File error! Can't load mod file"},
      {"a module the loader refuses", "$220", modtest::ModuleBuilder("8CHN").Bytes(),
       "File error! Can't load mod file"},
      {"a DSP that takes no command", "$230", TestTune(), "Sound device error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.remove("irvsong.mod");
    if (!c.module.empty()) dir_.write("irvsong.mod", c.module);
    Restart(c.port, c.stuck_dsp);
    EXPECT_EQ(RunProgram(), 0);
    const std::string screen = ScreenText();
    EXPECT_NE(screen.find("Please enter DMAChannel (Ex. 1): 1\n" + c.message + "\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(pc::text_attr(0, pc::con_where_y() - 2), 0x0F);  // white on black
    EXPECT_EQ(driver::state.MusicOn, 0);
    EXPECT_TRUE(TimerGivenBack());
    EXPECT_EQ(ScenesRun(), std::vector<int>{});
  }
}

// A whole run with music leaves state in every module; ResetDemo takes each back to
// how the program starts, so one run cannot leak into the next.
TEST_F(MusicRunTest, ResetDemoTakesEveryModuleBackToProgramStart) {
  const auto allZero = [](const uint8_t* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
  };
  const std::vector<std::pair<std::string, std::function<bool()>>> atStart = {
      {"driver", [] { return driver::state.MusicOn == 0 && driver::state.ModuleName.empty(); }},
      {"sine scroller",
       [&] {
         return effects::RomFont == nullptr && effects::scroller.position == 1 &&
                allZero(effects::WaveTable, sizeof effects::WaveTable);
       }},
      {"title", [] { return effects::title.TitlePhase == 0 && effects::title.frameCounter == 0; }},
      {"starfield",
       [] { return effects::starfield.a1 == 0 && effects::starfield.Stars[0].x == 0; }},
      {"palette snapshot",
       [&] { return allZero(effects::SavedPalette, sizeof effects::SavedPalette); }},
      {"greetings text", [] { return effects::greetingText.linesRead == 0; }},
      {"greetings scroller",
       [] { return effects::greetings.ScrollRow == effects::kFirstScrollRow; }},
      {"ramps", [] { return effects::ramps.greyOffset == 1 && effects::ramps.blueBase == 10; }},
      {"vga", [&] { return allZero(vga::LoadedPalette, sizeof vga::LoadedPalette); }},
      {"player variables", [] { return player::SongPosition == 0 && player::Speed == 0; }},
      {"player state",
       [] {
         return player::state.SongLength == 0 && player::state.Patterns[0] == nullptr &&
                player::state.StepTable.stepInt[1] == 0 &&
                player::state.Channels[0].sampleData == player::kSilence;
       }},
      {"sound", [] { return sound::state.DeviceKind == 0 && sound::state.MixRate == 0; }},
      {"exit clean-up", [] { return sound::cleanup.resetPort == 0; }},
  };

  EXPECT_EQ(RunProgram(), 0);
  for (const auto& [module, isAtStart] : atStart) EXPECT_FALSE(isAtStart()) << module;
  driver::ResetDemo();
  for (const auto& [module, isAtStart] : atStart) EXPECT_TRUE(isAtStart()) << module;
}

}  // namespace
