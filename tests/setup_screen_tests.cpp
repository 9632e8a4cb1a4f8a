// The program from its start to the first picture, run in-process.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "driver/driver_state.h"

namespace {

using demo_test::DataDir;
using demo_test::HostScript;
using demo_test::RunProgram;
using demo_test::ScreenText;
using demo_test::TextRow;
using demo_test::Trimmed;

// No data files: a run that gets past the setup screen ends at the first picture
// with run-time error 2.
class SetupScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
  }
  void TearDown() override { pc::machine().set_host(nullptr); }

  DataDir dir_;
};

const std::string kSetupScreen =
    "Moonhammer Multichannel Sound ++ Setup version 2.0 (This Rulz)\n"
    "--\xC4\xC4" +
    std::string(33, '\xCD') + "|||" + std::string(32, '\xCD') +
    "\xC4---\n"
    "\n"
    "Please select a Soundcard:\n" +
    std::string(27, '\xC4') +
    "\n"
    "Enter - Sound Blaster\n"
    "Space - Nosound\n"
    "Esc   - Trash demo (VIVAziz)\n";

TEST_F(SetupScreenTest, StartUpLinesShowUntilTheFadeThenTheSetupScreen) {
  HostScript host;
  std::string at_start, at_setup;
  std::vector<uint8_t> attrs;
  host.AtTime(0.02, [&] { at_start = ScreenText(); });
  host.AtTime(1.5, [&] {
    at_setup = ScreenText();
    for (int row = 0; row < 9; ++row) attrs.push_back(pc::text_attr(0, row));
    pc::push_named_key("Esc");
  });
  EXPECT_EQ(RunProgram(), 0);

  // The DOS prompt line, then the two modules' lines, title first.
  const auto title = at_start.find("moon3256:");
  const auto logo = at_start.find("\niv:");
  EXPECT_NE(title, std::string::npos) << at_start;
  EXPECT_NE(logo, std::string::npos) << at_start;
  EXPECT_LT(title, logo);

  EXPECT_EQ(at_setup, kSetupScreen);
  // Light green on black for the title row, white on black below it.
  const std::vector<uint8_t> expected_attrs = {0x0A, 0x0F, 0x07, 0x0F, 0x0F,
                                               0x0F, 0x0F, 0x0F, 0x07};
  EXPECT_EQ(attrs, expected_attrs);
}

TEST_F(SetupScreenTest, EscSaysGetLostOnAClearedGreyScreen) {
  HostScript host;
  host.AtTime(1.5, [] { pc::push_named_key("Esc"); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(ScreenText(), "Hey man, get lost...\n");
  EXPECT_EQ(pc::text_attr(0, 0), 0x07);
  EXPECT_EQ(pc::con_where_y(), 3);  // after the line and one empty line
  EXPECT_EQ(demo_test::ScenesRun(), std::vector<int>{});
}

TEST_F(SetupScreenTest, OtherKeysAreDroppedWithoutAnyReaction) {
  HostScript host;
  std::string before, after;
  host.AtTime(1.5, [&] {
    before = ScreenText();
    pc::push_char('x');
    pc::push_named_key("F1");
    pc::push_key(0, 0x20);  // Alt+D: 0, then scan code 32 (not Space)
    pc::push_key(0, 0x1C);  // an extended key with the scan code of Enter... 28
    pc::push_key(0, 0x1B);  // Alt+]: 0, then scan code 27 (not Esc)
    pc::push_char('\t');
  });
  host.AtTime(2.5, [&] {
    after = ScreenText();
    pc::push_named_key("Esc");
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(before, kSetupScreen);
  EXPECT_EQ(after, kSetupScreen);
  EXPECT_EQ(ScreenText(), "Hey man, get lost...\n");
}

TEST_F(SetupScreenTest, PromptsReadPortIrqAndDma) {
  struct Case {
    std::string typed;
    uint16_t port, irq, dma;
  };
  const Case cases[] = {
      {"$230\r5\r1\r", 0x230, 5, 1},
      {"560\r7\r3\r", 560, 7, 3},
      {"-1\r+2\r$ff\r", 65535, 2, 255},
      {"70000\r0\r$FFFF\r", 70000 % 65536, 0, 0xFFFF},
      {"\r\r$230\r5 rest of the line\r1\r", 0x230, 5, 1},  // empty lines are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
    HostScript host;
    demo_test::TypeAt(host, 1.5, "\r" + c.typed);
    const uint16_t code = RunProgram();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(driver::state.SoundSetup.port, c.port);
    EXPECT_EQ(driver::state.SoundSetup.irq, c.irq);
    EXPECT_EQ(driver::state.SoundSetup.dma, c.dma);
    EXPECT_EQ(driver::state.MusicOn, 0);
    // No card at these ports: the sound start gives up under the prompts.
    const std::string screen = ScreenText();
    EXPECT_EQ(screen.rfind(kSetupScreen, 0), 0u);
    EXPECT_NE(screen.find("\nPlease enter portnumber (Ex. $230):"), std::string::npos);
    EXPECT_NE(screen.find("\nPlease enter IRQ  (Ex. 5):"), std::string::npos);
    EXPECT_NE(screen.find("\nPlease enter DMAChannel (Ex. 1):"), std::string::npos);
    EXPECT_NE(screen.find("\nSound device error\n"), std::string::npos) << screen;
  }
}

TEST_F(SetupScreenTest, ANonNumberAtAPromptEndsWithRunTimeError106) {
  HostScript host;
  demo_test::TypeAt(host, 1.5, "\r$230\r\rabc\r");
  EXPECT_EQ(RunProgram(), 106);
  const std::string screen = ScreenText();
  EXPECT_NE(screen.find("\nPlease enter portnumber (Ex. $230): $230\n"), std::string::npos);
  EXPECT_NE(screen.find("Please enter IRQ  (Ex. 5):\nabc\nRuntime error 106 at "),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("DMAChannel"), std::string::npos);
  EXPECT_EQ(driver::state.SoundSetup.port, 0x230);
}

TEST_F(SetupScreenTest, SpaceShowsTheInformationScreenThenFadesInSilently) {
  HostScript host;
  std::string info;
  std::vector<uint8_t> presents_attrs;
  host.AtTime(1.5, [] { pc::push_named_key("Space"); });
  host.AtTime(2.3, [&] {
    info = ScreenText();
    for (int column = 34; column < 54; ++column) {
      presents_attrs.push_back(pc::text_attr(column, 9));
    }
  });
  EXPECT_EQ(RunProgram(), 2);  // the first picture is missing

  EXPECT_EQ(info, "Music information:\nSpeed: 0\n\n\n\n\n\n\n\n" + std::string(34, ' ') +
                      " Ironvalve presents\n");
  EXPECT_EQ(presents_attrs, std::vector<uint8_t>(20, 0x1A));

  // Text mode for the screen, two fast fades, graphics mode, then 775 ms of fade-in.
  const auto modes = demo_test::TraceEvents("mode");
  ASSERT_GE(modes.size(), 2u);
  EXPECT_EQ(modes[modes.size() - 2].value, "3");
  EXPECT_EQ(modes.back().value, "13");
  const double graphics_set = modes.back().seconds + pc::costs::kBiosModeSet_ns / 1e9;
  const double fade_in_ms = (demo_test::SceneStart(1) - graphics_set) * 1000;
  EXPECT_NEAR(fade_in_ms, 775.0, 0.5);
  EXPECT_EQ(player::MasterVolume, 0);
  EXPECT_EQ(driver::state.MusicOn, 0);
  EXPECT_EQ(demo_test::ScenesRun(), std::vector<int>{1});
  EXPECT_EQ(pc::bios_video_mode(), 0x13);
}

}  // namespace
