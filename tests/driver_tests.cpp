// The whole program without sound, run in-process from the setup screen to its end.
#include <memory>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "driver/driver_state.h"
#include "effects/pcx_title.h"

namespace {

using demo_test::HostScript;
using demo_test::RunProgram;
using demo_test::ScenesRun;
using demo_test::SceneStart;

class NoSoundRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_test::WriteDemoFiles(dir_);
    Restart();
  }
  void TearDown() override { host_.reset(); }

  // Power on with Space typed on the setup screen, and key 219 a second into the
  // greetings.
  void Restart() {
    host_.reset();
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
    host_ = std::make_unique<HostScript>();
    pc::push_named_key("Space");
    host_->AtScene(
        25, [] { pc::push_alt_code(219); }, 1.0);
  }

  static std::vector<int> Scenes(int first, int last) {
    std::vector<int> scenes;
    for (int n = first; n <= last; ++n) scenes.push_back(n);
    return scenes;
  }

  demo_test::DataDir dir_;
  std::unique_ptr<HostScript> host_;
};

TEST_F(NoSoundRunTest, RunsAll26ScenesWithTheirPassLimitsAndEndsOnTheCredits) {
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(ScenesRun(), Scenes(1, 26));
  // Title 3, starfield 500, band rotation 5, grey 20, blue rotation 100, blue text 10.
  EXPECT_EQ(demo_test::PassCounts(), (std::vector<int>{3, 500, 5, 20, 100, 10}));
  EXPECT_EQ(effects::title.frameCounter, 492);
  // The script stores the awaited values itself; the title stores order 14.
  EXPECT_EQ(player::SongPattern, 5);
  EXPECT_EQ(player::SongPosition, 14);
  EXPECT_EQ(player::MasterVolume, 0);
  EXPECT_EQ(driver::state.MusicOn, 0);

  // Scenes 4 and 6 have no wait; 9, 12, 13, 14, 20, 22 and 23 wait two seconds.
  EXPECT_LT(SceneStart(5) - SceneStart(4), 1.0);  // the fade only
  for (const int scene : {9, 12, 13, 14, 20, 22, 23}) {
    SCOPED_TRACE(scene);
    EXPECT_GE(SceneStart(scene + 1) - SceneStart(scene), 2.0);
    EXPECT_LT(SceneStart(scene + 1) - SceneStart(scene), 2.1);
  }
  // The crash flash of scene 3: text mode, 40 columns, at once graphics again.
  EXPECT_LT(SceneStart(4) - SceneStart(3), 0.02);
  // The printer joke: six seconds.
  EXPECT_GE(SceneStart(18) - SceneStart(17), 6.0);

  // The credits, 80 columns, cursor below them.
  ASSERT_EQ(pc::text_columns(), 80);
  EXPECT_EQ(demo_test::TextRow(2).substr(0, 46), "  Ironvalve 1996 - code by Valvekeeper of IV  ");
  EXPECT_EQ(pc::text_attr(0, 3), 0x9A);
  EXPECT_EQ(demo_test::Trimmed(demo_test::TextRow(14)),
            "                      Look at our website at internet");
  EXPECT_EQ(pc::con_where_x(), 1);
  EXPECT_EQ(pc::con_where_y(), 24);
}

TEST_F(NoSoundRunTest, EscEndsTheDemoAtTheNextCheck) {
  struct Case {
    int pressed_in;
    int last_scene;
  };
  // Without sound only looping scenes, 10, 11, 19 and 21 check for Esc.
  const Case cases[] = {{1, 5}, {7, 7}, {9, 10}, {12, 15}, {17, 18}, {21, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed_in);
    Restart();
    host_->AtScene(c.pressed_in, [] { pc::push_named_key("Esc"); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ScenesRun(), Scenes(1, c.last_scene));
    EXPECT_EQ(pc::bios_video_mode(), 0x03);
    EXPECT_EQ(pc::text_columns(), 80);
    EXPECT_EQ(demo_test::ScreenText(), "");
  }
}

TEST_F(NoSoundRunTest, EscFromScene22OnHasNoEffect) {
  host_->AtScene(
      22, [] { pc::push_named_key("Esc"); }, 0.1);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(ScenesRun(), Scenes(1, 26));
}

TEST_F(NoSoundRunTest, MissingOrShortPicturesEndWithTheRunTimeError) {
  struct Case {
    std::string file;
    uint32_t size;  // 0: missing
    uint16_t code;
    int last_scene;
  };
  const Case cases[] = {
      {"pr1.Irv", 0, 2, 1},          {"Quella7.Pal", 0, 2, 12},  {"patch.Irv", 63999, 100, 9},
      {"MadeBy2.Pal", 767, 100, 23}, {"Moneybag.Irv", 0, 2, 16}, {"Moneybag.Irv", 63999, 100, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.size));
    demo_test::WriteDemoFiles(dir_);
    dir_.remove(c.file);
    if (c.size > 0) dir_.write(c.file, std::vector<uint8_t>(c.size, 1));
    Restart();
    EXPECT_EQ(RunProgram(), c.code);
    EXPECT_EQ(ScenesRun(), Scenes(1, c.last_scene));
    const auto exits = demo_test::TraceEvents("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].value, std::to_string(c.code));
    // The program stops where it was: in graphics mode.
    EXPECT_EQ(pc::bios_video_mode(), 0x13);
    // The hosts print the run time's line, which the graphics screen hides.
    EXPECT_EQ(pc::end_message().rfind("Runtime error " + std::to_string(c.code) + " at ", 0), 0u)
        << pc::end_message();
    EXPECT_TRUE(pc::end_message().ends_with(".")) << pc::end_message();
  }
}

TEST_F(NoSoundRunTest, WithoutACoprocessorTheRunTimeStopsBeforeAnyModuleStarts) {
  pc::MachineConfig config = demo_test::ConfigFor(dir_);
  config.coprocessor = false;
  pc::machine().reset(config);
  driver::ResetDemo();
  EXPECT_EQ(RunProgram(), 255);
  EXPECT_EQ(pc::end_message(), "Numeric co-processor required");
  const std::string screen = demo_test::ScreenText();
  EXPECT_NE(screen.find("Numeric co-processor required"), std::string::npos) << screen;
  // No module started: neither picture's start-up line, no setup screen, no fade.
  EXPECT_EQ(screen.find("moon3256"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Setup"), std::string::npos) << screen;
  EXPECT_EQ(pc::bios_video_mode(), 0x03);
  const auto exits = demo_test::TraceEvents("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].value, "255");

  // The same machine with its co-processor runs as ever, and a normal end has no line.
  pc::machine().reset(demo_test::ConfigFor(dir_));
  driver::ResetDemo();
  pc::push_named_key("Esc");
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(pc::end_message(), "");
}

}  // namespace
