// The scene script with music, against a stand-in tune: the host moves the player's
// song variables a fixed time after the scene that waits for them has started.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "driver/driver_state.h"
#include "driver/fixed_values.h"
#include "driver/scene_script.h"
#include "vga/vga_services.h"

namespace {

using demo_test::HostScript;
using demo_test::RunToEnd;
using demo_test::SceneStart;

// What the tune must reach for each scene that waits on it.
struct Awaited {
  uint16_t* variable;
  uint16_t value;
};
const std::map<int, Awaited>& AwaitedByScene() {
  static const std::map<int, Awaited> awaited = {
      {4, {&player::SongPattern, 1}},    {5, {&player::SongPattern, 2}},
      {6, {&player::SongPattern, 3}},    {7, {&player::SongPattern, 4}},
      {8, {&player::SongPattern, 5}},    {9, {&player::SongPattern, 6}},
      {12, {&player::SongPattern, 9}},   {13, {&player::SongPattern, 10}},
      {14, {&player::SongRow, 32}},      {15, {&player::SongPosition, 11}},
      {16, {&player::SongPosition, 12}}, {18, {&player::SongPosition, 13}},
      {19, {&player::SongPosition, 14}}, {20, {&player::SongPosition, 15}},
      {22, {&player::SongPosition, 16}}, {23, {&player::SongPosition, 17}},
  };
  return awaited;
}
const int kSongWaitScenes[] = {4, 6, 9, 12, 13, 14, 20, 22, 23};
const int kLoopingScenes[] = {5, 7, 8, 15, 16, 18};

class SceneScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_test::WriteDemoFiles(dir_);
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
    host_.reset();  // one host at a time: a new one replaces the old
    host_ = std::make_unique<HostScript>();
    reached_.clear();
    vga::SetGraphicsMode();
    driver::state.MusicOn = 1;
    player::MasterVolume = driver::kFadedInVolume;
    // The greetings end on key 219 a second after they start.
    host_->AtScene(
        25, [] { pc::push_alt_code(219); }, 1.0);
  }
  void TearDown() override { host_.reset(); }

  // The tune reaches each awaited value `delay` seconds after its scene starts.
  void PlayTune(double delay) {
    for (const auto& [scene, awaited] : AwaitedByScene()) {
      host_->AtScene(
          scene,
          [this, scene, awaited] {
            *awaited.variable = awaited.value;
            reached_[scene] = pc::now_ns() / 1e9;
          },
          delay);
    }
  }

  uint16_t Run() { return RunToEnd(driver::RunSceneScript); }

  demo_test::DataDir dir_;
  std::unique_ptr<HostScript> host_;
  std::map<int, double> reached_;  // scene -> virtual second its value was reached
};

TEST_F(SceneScriptTest, EachSceneEndsWhenTheTuneReachesItsValue) {
  PlayTune(3.0);  // longer than any scene body before its wait
  EXPECT_EQ(Run(), 0);
  std::vector<int> all(26);
  for (int i = 0; i < 26; ++i) all[i] = i + 1;
  EXPECT_EQ(demo_test::ScenesRun(), all);

  for (const int scene : kSongWaitScenes) {
    SCOPED_TRACE(scene);
    ASSERT_EQ(reached_.count(scene), 1u);
    const double next = SceneStart(scene + 1);
    EXPECT_GE(next, reached_[scene]);
    // A busy poll, then CheckEscape's key poll, which as a second idle poll in a row
    // may let the machine skip to its next event (a retrace at the latest).
    EXPECT_LT(next - reached_[scene], 0.015);
  }
  // A looping scene ends at the first end of a pass after the change.
  for (const int scene : kLoopingScenes) {
    SCOPED_TRACE(scene);
    EXPECT_GE(SceneStart(scene + 1), reached_[scene]);
  }
  const std::vector<int> passes = demo_test::PassCounts();
  ASSERT_EQ(passes.size(), 6u);
  EXPECT_EQ(passes[0], 3);  // title passes of 1.2 s each, the change at 3 s
  for (const int count : passes) EXPECT_GE(count, 1);
  // The title ran until SongPosition 14.
  EXPECT_GE(SceneStart(20), reached_[19]);
}

TEST_F(SceneScriptTest, AWaitForTheValueAlreadyPlayingEndsAtOnce) {
  PlayTune(0.0);  // every value is there as its scene starts
  EXPECT_EQ(Run(), 0);
  for (const int scene : {9, 12, 13, 14, 22, 23}) {
    SCOPED_TRACE(scene);
    EXPECT_LT(SceneStart(scene + 1) - SceneStart(scene), 0.1);  // LoadPicture only
  }
  EXPECT_EQ(demo_test::PassCounts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST_F(SceneScriptTest, AKeyEndsTheSceneAndIsTakenByTheNextCheck) {
  struct Case {
    int scene;
    const char* what;
  };
  const Case cases[] = {{9, "song wait"}, {7, "looping scene"}, {14, "row wait"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PlayTune(3.0);
    int waiting_at_next = -1;
    host_->AtScene(
        c.scene, [] { pc::push_char('k'); }, 1.0);
    host_->AtScene(c.scene + 1, [&] { waiting_at_next = pc::keys_waiting(); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(waiting_at_next, 0);
    const double key_time = SceneStart(c.scene) + 1.0;
    EXPECT_GE(SceneStart(c.scene + 1), key_time);
    EXPECT_LT(SceneStart(c.scene + 1), key_time + 0.1);
    EXPECT_EQ(SceneStart(26) > 0, true);
  }
}

TEST_F(SceneScriptTest, AKeyDuringScene22SkipsScene23Too) {
  PlayTune(3.0);
  int waiting_at_23 = -1, waiting_at_24 = -1;
  host_->AtScene(
      22, [] { pc::push_char('k'); }, 0.5);
  host_->AtScene(23, [&] { waiting_at_23 = pc::keys_waiting(); });
  host_->AtScene(24, [&] { waiting_at_24 = pc::keys_waiting(); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(waiting_at_23, 1);  // scene 22 has no CheckEscape
  EXPECT_EQ(waiting_at_24, 0);
  EXPECT_NEAR(SceneStart(23) - SceneStart(22), 0.5, 0.1);
  EXPECT_LT(SceneStart(24) - SceneStart(23), 0.1);  // MadeBy2 is loaded, no wait
}

TEST_F(SceneScriptTest, EscEndsTheDemoAtTheNextCheckUpToScene23) {
  struct Case {
    int pressed_in;
    int last_scene;
  };
  // Scene 22 has no check of its own: scene 23's wait and check end it.
  for (const Case c : {Case{4, 4}, Case{8, 8}, Case{13, 13}, Case{22, 23}}) {
    SCOPED_TRACE(c.pressed_in);
    SetUp();
    PlayTune(3.0);
    host_->AtScene(
        c.pressed_in, [] { pc::push_named_key("Esc"); }, 0.5);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(demo_test::ScenesRun().back(), c.last_scene);
    EXPECT_EQ(pc::bios_video_mode(), 0x03);
    EXPECT_EQ(demo_test::ScreenText(), "");
  }
}

TEST_F(SceneScriptTest, EscHasNoEffectFromScene24On) {
  PlayTune(0.0);
  host_->AtScene(24, [] { pc::push_named_key("Esc"); });
  host_->AtScene(
      25, [] { pc::push_named_key("Esc"); }, 0.5);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(demo_test::ScenesRun().back(), 26);
  EXPECT_NE(demo_test::ScreenText().find("Look out for something from Ironvalve"),
            std::string::npos);
}

TEST_F(SceneScriptTest, ThePrinterJokeKeepsTheScreenForSixSeconds) {
  PlayTune(0.0);
  EXPECT_EQ(Run(), 0);
  const double joke = SceneStart(18) - SceneStart(17);
  EXPECT_GE(joke, 6.0);
  EXPECT_LT(joke, 6.05);
}

TEST_F(SceneScriptTest, AShortMoneybagStaysOnTheScreenAsFarAsItWasRead) {
  // The screen as scene 16 finds it: the run with no moneybag at all ends there.
  PlayTune(0.0);
  dir_.remove("Moneybag.Irv");
  ASSERT_EQ(Run(), 2);
  std::vector<uint8_t> before(64000);
  pc::vram_read_block(0, before.data(), 64000);

  SetUp();
  PlayTune(0.0);
  constexpr uint32_t kHad = 40000;
  std::vector<uint8_t> moneybag(kHad);
  for (uint32_t i = 0; i < kHad; ++i) moneybag[i] = static_cast<uint8_t>(200 + i % 50);
  dir_.write("Moneybag.Irv", moneybag);
  ASSERT_EQ(Run(), 100);
  std::vector<uint8_t> after(64000);
  pc::vram_read_block(0, after.data(), 64000);
  // The error line takes the top text row; below it the bytes read, then the old screen.
  constexpr uint32_t kBelowTextRow = 320 * 8;
  for (uint32_t at = kBelowTextRow; at < kHad; ++at) ASSERT_EQ(after[at], moneybag[at]) << at;
  for (uint32_t at = kHad; at < 64000; ++at) ASSERT_EQ(after[at], before[at]) << at;
}

}  // namespace
