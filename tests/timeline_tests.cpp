// The show as a timeline: scene titles, moments on the command line, the scenes seen,
// the jumps between them, the silent replay's arrival, and the session's keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/capture/chapters.h"
#include "host/capture/video_export.h"
#include "host/key_script.h"
#include "host/scene_titles.h"
#include "host/session_keys.h"
#include "host/timeline.h"
#include "host/usage_error.h"
#include "machine_fixture.h"
#include "platform/keyboard.h"

namespace {

using host::ShowMoment;
using host::Timeline;

constexpr pc::time_ns kSecond = 1'000'000'000;

TEST(SceneTitles, EveryPartOfTheShowHasItsOwnShortTitle) {
  std::set<std::string> seen;
  for (int scene = 0; scene <= host::kSceneCount; ++scene) {
    SCOPED_TRACE(scene);
    const std::string title(host::scene_title(scene));
    EXPECT_FALSE(title.empty());
    EXPECT_LE(title.size(), 20u);
    EXPECT_TRUE(seen.insert(title).second) << title << " twice";
  }
  const struct {
    int scene;
    const char* title;
  } cases[] = {{0, "setup screen"},
               {5, "title"},
               {6, "zoom"},
               {7, "starfield"},
               {11, "sine scroller"},
               {17, "printer"},
               {25, "greetings"},
               {26, "credits"},
               {-1, ""},
               {27, ""}};
  for (const auto& c : cases) EXPECT_EQ(host::scene_title(c.scene), c.title) << c.scene;
}

TEST(SceneTitles, TraceLinesAndClockTexts) {
  const struct {
    const char* line;
    std::optional<int> scene;
  } lines[] = {{"87.308212 scene 17", 17}, {"0.000000 scene 1", 1}, {"152.1 scene 26", 26},
               {"87.308212 scene 27", {}}, {"87.3 scene 0", {}},    {"87.3 scene 17 x", {}},
               {"87.3 passes 17", {}},     {"scene 17", {}},        {"x1 scene 3", {}}};
  for (const auto& c : lines) EXPECT_EQ(host::scene_of_trace(c.line), c.scene) << c.line;
  const struct {
    pc::time_ns t;
    const char* text;
  } clocks[] = {{0, "0:00"},
                {999'999'999, "0:00"},
                {87 * kSecond + 300'000'000, "1:27"},
                {600 * kSecond, "10:00"},
                {-5, "0:00"}};
  for (const auto& c : clocks) EXPECT_EQ(host::clock_text(c.t), c.text) << c.t;
  EXPECT_EQ(host::position_text(87 * kSecond, 17), "1:27 printer");
}

TEST(ShowMoments, SecondsMinutesAndScenes) {
  const struct {
    const char* text;
    std::optional<ShowMoment> moment;  // nothing: refused
  } cases[] = {
      {"87.3", ShowMoment{.time_ns = 87'300'000'000}},
      {"0", ShowMoment{}},
      {"1:27", ShowMoment{.time_ns = 87 * kSecond}},
      {"1:27.5", ShowMoment{.time_ns = 87'500'000'000}},
      {"0:05", ShowMoment{.time_ns = 5 * kSecond}},
      {"12:00", ShowMoment{.time_ns = 720 * kSecond}},
      {"scene:17", ShowMoment{.scene = 17}},
      {"scene:1", ShowMoment{.scene = 1}},
      {"scene:26", ShowMoment{.scene = 26}},
      {"scene:0", {}},
      {"scene:27", {}},
      {"scene:", {}},
      {"scene:x", {}},
      {"1:5", {}},
      {"1:60", {}},
      {"1:27x", {}},
      {":27", {}},
      {"1.5:27", {}},
      {"-3", {}},
      {"", {}},
      {"1:2:3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.moment) {
      EXPECT_THROW(host::parse_show_moment(c.text, "--from time"), host::UsageError);
      continue;
    }
    EXPECT_EQ(host::parse_show_moment(c.text, "--from time"), *c.moment);
  }
}

// The scenes of a run with sound, as the trace gives them (3 and 4 begin together).
Timeline ShowStart() {
  Timeline timeline;
  const std::pair<int, double> marks[] = {{1, 5.84}, {2, 7.02}, {3, 7.29}, {4, 7.29},
                                          {5, 8.65}, {6, 17.3}, {7, 18.7}};
  for (const auto& [scene, t] : marks) {
    timeline.on_scene(scene, static_cast<pc::time_ns>(t * 1e9));
  }
  return timeline;
}

pc::time_ns At(double seconds) {
  return static_cast<pc::time_ns>(seconds * 1e9);
}

TEST(TimelineMarks, SceneAtAReplayKeepsWhatFollowsAndANewFutureDropsIt) {
  Timeline timeline = ShowStart();
  EXPECT_EQ(timeline.scene_at(At(1)), 0);
  EXPECT_EQ(timeline.scene_at(At(7.29)), 4);
  EXPECT_EQ(timeline.start_at(At(8)), At(7.29));
  EXPECT_EQ(timeline.scene_at(At(100)), 7);
  // A replay from power-on sees the same starts again: the later marks stay.
  Timeline replayed = timeline;
  replayed.on_scene(1, At(5.84));
  replayed.on_scene(2, At(7.02));
  EXPECT_EQ(replayed.marks(), timeline.marks());
  // Scene 5 at another time: what was seen after it is gone.
  replayed.on_scene(5, At(9));
  EXPECT_EQ(replayed.marks().size(), 5u);
  EXPECT_EQ(replayed.scene_at(At(100)), 5);
  // A key at 7.5 s: the future after it is unknown.
  timeline.forget_after(At(7.5));
  EXPECT_EQ(timeline.marks().back(), (Timeline::Mark{4, At(7.29)}));
}

TEST(TimelineJumps, ScenesBackAndForthAndTenSeconds) {
  const Timeline timeline = ShowStart();
  const struct {
    const char* what;
    host::Jump jump;
    double now;
    std::optional<ShowMoment> target;
    bool waiting_for_key = false;
  } cases[] = {
      {"previous from inside the zoom: the title", host::Jump::kPreviousScene, 18.0,
       ShowMoment{.time_ns = At(8.65)}},
      {"previous from the title: 3 and 4 begin together", host::Jump::kPreviousScene, 9.0,
       ShowMoment{.time_ns = At(7.29)}},
      {"previous from 4: 3 and 4 count as one", host::Jump::kPreviousScene, 8.0,
       ShowMoment{.time_ns = At(7.02)}},
      {"previous from the first scene: power-on", host::Jump::kPreviousScene, 6.0, ShowMoment{}},
      {"previous on the setup screen: power-on", host::Jump::kPreviousScene, 3.0, ShowMoment{}},
      {"next from the title", host::Jump::kNextScene, 9.0, ShowMoment{.scene = 6}},
      {"next from the last scene seen", host::Jump::kNextScene, 30.0, ShowMoment{.scene = 8}},
      {"next on the setup screen", host::Jump::kNextScene, 1.0, ShowMoment{.scene = 1}},
      {"next while the setup screen waits for a key", host::Jump::kNextScene, 1.0, std::nullopt,
       true},
      {"back 10 s", host::Jump::kBack, 18.0, ShowMoment{.time_ns = At(8.0)}},
      {"back 10 s, not before power-on", host::Jump::kBack, 4.0, ShowMoment{}},
      {"forward 10 s", host::Jump::kForward, 18.0, ShowMoment{.time_ns = At(28.0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::jump_target(c.jump, timeline, At(c.now), c.waiting_for_key), c.target);
  }
  // In the greetings only a key leads on; after the credits nothing comes.
  Timeline end = timeline;
  end.on_scene(25, At(128));
  EXPECT_EQ(host::jump_target(host::Jump::kNextScene, end, At(130)), std::nullopt);
  end.on_scene(26, At(150));
  EXPECT_EQ(host::jump_target(host::Jump::kNextScene, end, At(151)), std::nullopt);
  EXPECT_EQ(host::jump_target(host::Jump::kPreviousScene, end, At(151)),
            (ShowMoment{.time_ns = At(128)}));
}

TEST(TimelineSeek, ArrivesAtTheFirstRetraceAtOrAfterItsMoment) {
  host::Seek seek;
  EXPECT_FALSE(seek.arrived(At(1)));
  seek.aim(ShowMoment{.time_ns = At(2)});
  EXPECT_TRUE(seek.active());
  EXPECT_FALSE(seek.arrived(At(1.99)));
  EXPECT_TRUE(seek.arrived(At(2.01)));
  EXPECT_FALSE(seek.active());
  EXPECT_FALSE(seek.arrived(At(2.02)));  // once

  // A scene: after its trace line (a later scene counts too: it was passed).
  seek.aim(ShowMoment{.scene = 5});
  seek.on_scene(4, At(7.3));
  EXPECT_FALSE(seek.arrived(At(8)));
  seek.on_scene(5, At(8.65));
  EXPECT_FALSE(seek.arrived(At(8.64)));
  EXPECT_TRUE(seek.arrived(At(8.66)));
  seek.aim(ShowMoment{.scene = 5});
  seek.on_scene(6, At(17));
  EXPECT_TRUE(seek.arrived(At(17.01)));

  // A scene that does not come is given up where the replay is then.
  seek.aim(ShowMoment{.scene = 26}, At(100));
  EXPECT_FALSE(seek.arrived(At(99)));
  EXPECT_TRUE(seek.arrived(At(100.01)));
  // Without a limit it waits.
  seek.aim(ShowMoment{.scene = 26});
  EXPECT_FALSE(seek.arrived(At(100000)));
}

host::ScriptKey Key(double t, host::ScriptKey::Kind kind, uint8_t code = 0,
                    std::string_view name = {}) {
  return {.time_ns = At(t), .kind = kind, .code = code, .name = name};
}

using Kind = host::ScriptKey::Kind;

TEST(SessionKeysTest, LiveKeysMergeWithTheScriptAndAJumpBackDropsTheLaterOnes) {
  host::SessionKeys keys(host::parse_key_script("@1 a @3 b"));
  keys.add_live(Key(1, Kind::kChar, 'x'));
  keys.add_live(Key(2, Kind::kChar, 'y'));
  keys.add_live(Key(4, Kind::kChar, 'z'));
  std::string order;
  for (const host::ScriptKey& k : keys.all()) order += static_cast<char>(k.code);
  // At the same time the live key (typed at the retrace) comes first.
  EXPECT_EQ(order, "xaybz");
  EXPECT_EQ(keys.drop_live_from(At(2)), At(2));
  order.clear();
  for (const host::ScriptKey& k : keys.all()) order += static_cast<char>(k.code);
  EXPECT_EQ(order, "xab");
  EXPECT_EQ(keys.drop_live_from(At(2)), std::nullopt);
}

using KeyScriptWriter = MachineTest;

// What the program reads: ASCII codes (0 then the scan code for an extended key).
std::vector<int> ReadAll() {
  std::vector<int> codes;
  while (pc::keys_waiting() > 0) {
    const uint8_t ascii = pc::read_key();
    codes.push_back(ascii);
    if (ascii == 0) codes.push_back(1000 + pc::read_key());
  }
  return codes;
}

TEST_F(KeyScriptWriter, AWrittenScriptTypesWhatTheSessionTyped) {
  const std::vector<host::ScriptKey> typed = {
      Key(1.5, Kind::kNamed, 0, "Enter"), Key(2.0, Kind::kChar, '$'),
      Key(2.0, Kind::kChar, '2'),         Key(2.1, Kind::kChar, ' '),
      Key(2.2, Kind::kChar, '@'),         Key(2.3, Kind::kChar, '<'),
      Key(2.4, Kind::kChar, 3),           Key(2.5, Kind::kChar, 8),
      Key(2.6, Kind::kChar, 0x82),        Key(2.7, Kind::kChar, 0xDB),
      Key(2.8, Kind::kNamed, 0, "F10"),   Key(3.0, Kind::kAltDigit, 2),
      Key(3.1, Kind::kAltDigit, 1),       Key(3.2, Kind::kAltDigit, 9),
      Key(3.3, Kind::kAltRelease),        Key(3.4, Kind::kAltRelease),
      Key(3.5, Kind::kAltDigit, 0),       Key(3.6, Kind::kAltRelease),
      Key(4.0, Kind::kAltCode, 65),       Key(123.456789012, Kind::kChar, '>'),
  };
  for (const host::ScriptKey& key : typed) host::press_key(key);
  const std::vector<int> expected = ReadAll();
  const std::string text = host::key_script_text(typed);
  SCOPED_TRACE(text);
  const std::vector<host::ScriptKey> replayed = host::parse_key_script(text);
  for (const host::ScriptKey& key : replayed) host::press_key(key);
  EXPECT_EQ(ReadAll(), expected);
  ASSERT_FALSE(replayed.empty());
  EXPECT_EQ(replayed.front().time_ns, At(1.5));
  EXPECT_EQ(replayed.back().time_ns, 123'456'789'012);
  // The composition comes at the time Alt was let go.
  const auto alt = std::find_if(replayed.begin(), replayed.end(), [](const host::ScriptKey& k) {
    return k.kind == Kind::kAltCode && k.code == 219;
  });
  ASSERT_NE(alt, replayed.end());
  EXPECT_EQ(alt->time_ns, At(3.3));
}

TEST(Chapters, OnePerSceneShownInFramesOfTheVideo) {
  host::ChapterList chapters;
  EXPECT_EQ(chapters.ffmetadata(), "");
  const int scenes[] = {0, 0, 1, 1, 1, 4, 5, 5};
  for (uint64_t frame = 0; frame < std::size(scenes); ++frame)
    chapters.on_frame(frame, scenes[frame]);
  EXPECT_EQ(chapters.chapters(),
            (std::vector<host::ChapterList::Chapter>{{0, 0}, {2, 1}, {5, 4}, {6, 5}}));
  const std::string text = chapters.ffmetadata();
  EXPECT_EQ(
      text.rfind(
          ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1000/70086\nSTART=0\nEND=2\ntitle=setup screen\n", 0),
      0u)
      << text;
  EXPECT_NE(text.find("START=6\nEND=8\ntitle=title\n"), std::string::npos) << text;
}

TEST(Chapters, TheMetadataFileIsAnInputAfterTheOthers) {
  std::vector<std::string> args = host::ffmpeg_arguments("out.mkv", 1440, 1080, 48000);
  host::add_chapter_input(args, "/tmp/meta.txt");
  const auto at = [&](const std::string& word) {
    return static_cast<size_t>(std::find(args.begin(), args.end(), word) - args.begin());
  };
  ASSERT_LT(at("/tmp/meta.txt"), args.size());
  EXPECT_EQ(args[at("/tmp/meta.txt") - 1], "-i");
  EXPECT_EQ(args[at("/tmp/meta.txt") - 2], "ffmetadata");
  // After both pipes, before the first output option.
  EXPECT_GT(at("/tmp/meta.txt"), at("pipe:3"));
  EXPECT_LT(at("/tmp/meta.txt"), at("-map"));
  EXPECT_EQ(args[at("-map_chapters") + 1], "2");
  EXPECT_EQ(args[at("-map_metadata") + 1], "2");
  EXPECT_EQ(args.back(), "out.mkv");
}

}  // namespace
