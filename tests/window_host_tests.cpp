// The window host: key mapping, the 4:3 picture rectangle, and short runs with SDL's
// dummy video and audio drivers through the built executable.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/picture/letterbox.h"
#include "host/window/hot_keys.h"
#include "host/window/sdl_keys.h"
#include "host/window/window_display.h"
#include "machine_fixture.h"
#include "process_helpers.h"

namespace {

using testutil::read_file;
using testutil::shell_quoted;

namespace fs = std::filesystem;
using host::KeyAction;
using Kind = KeyAction::Kind;

TEST(Letterbox, FillsTheLargestCentredFourByThreeArea) {
  const struct {
    int w, h;
    host::Rect expected;
  } cases[] = {
      {960, 720, {0, 0, 960, 720}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {800, 800, {0, 100, 800, 600}},
      {1000, 720, {20, 0, 960, 720}},
      {641, 480, {0, 0, 640, 480}},
      {640, 481, {0, 0, 640, 480}},
      {3, 2, {0, 0, 2, 2}},
      {0, 720, {}},
      {2560, 1600, {213, 0, 2133, 1600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(host::letterbox_4x3(c.w, c.h), c.expected);
  }
}

TEST(Letterbox, PreScaleIsTheSmallestIntegerReachingTheTarget) {
  const struct {
    int nw, nh, tw, th;
    host::PreScale expected;
  } cases[] = {
      {320, 200, 960, 720, {3, 4}},  // 3.0 across, 3.6 down
      {720, 400, 960, 720, {2, 2}},   {360, 400, 960, 720, {3, 2}},
      {320, 200, 320, 240, {1, 2}},   {320, 200, 200, 150, {1, 1}},  // shrinking: no pre-scale
      {320, 200, 5000, 4000, {8, 8}},                                // capped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nw << "x" << c.nh << " in " << c.tw << "x" << c.th);
    EXPECT_EQ(host::prescale_factors(c.nw, c.nh, c.tw, c.th), c.expected)
        << c.nw << "x" << c.nh << " in " << c.tw << "x" << c.th;
  }
}

TEST(WindowKeys, KeysMapToBiosKeysAndHotKeys) {
  const struct {
    SDL_Keycode key;
    uint16_t mods;
    KeyAction expected;
  } cases[] = {
      {SDLK_RETURN, KMOD_NONE, {Kind::kNamed, 0, "Enter"}},
      {SDLK_KP_ENTER, KMOD_NUM, {Kind::kNamed, 0, "Enter"}},
      {SDLK_ESCAPE, KMOD_NONE, {Kind::kNamed, 0, "Esc"}},
      {SDLK_BACKSPACE, KMOD_LSHIFT, {Kind::kNamed, 0, "Backspace"}},
      {SDLK_TAB, KMOD_NONE, {Kind::kNamed, 0, "Tab"}},
      {SDLK_UP, KMOD_NONE, {Kind::kNamed, 0, "Up"}},
      {SDLK_PAGEDOWN, KMOD_NONE, {Kind::kNamed, 0, "PgDn"}},
      {SDLK_DELETE, KMOD_NONE, {Kind::kNamed, 0, "Del"}},
      {SDLK_F1, KMOD_NONE, {Kind::kNamed, 0, "F1"}},
      {SDLK_F12, KMOD_NONE, {Kind::kNamed, 0, "F12"}},
      // Printable keys come as text, not here.
      {SDLK_a, KMOD_NONE, {}},
      {SDLK_SPACE, KMOD_NONE, {}},
      {SDLK_KP_5, KMOD_NUM, {}},
      // Keypad without Num Lock: the cursor keys on it.
      {SDLK_KP_8, KMOD_NONE, {Kind::kNamed, 0, "Up"}},
      {SDLK_KP_3, KMOD_NONE, {Kind::kNamed, 0, "PgDn"}},
      // Ctrl + letter: control codes.
      {SDLK_c, KMOD_LCTRL, {Kind::kChar, 3, {}}},
      {SDLK_z, KMOD_RCTRL, {Kind::kChar, 26, {}}},
      // Alt + digits, keypad or top row, compose a code.
      {SDLK_KP_2, KMOD_LALT | KMOD_NUM, {Kind::kAltDigit, 2, {}}},
      {SDLK_KP_9, KMOD_LALT, {Kind::kAltDigit, 9, {}}},
      {SDLK_1, KMOD_RALT, {Kind::kAltDigit, 1, {}}},
      {SDLK_x, KMOD_LALT, {}},
      // Hot keys.
      {SDLK_RETURN, KMOD_LALT, {Kind::kFullscreen}},
      {SDLK_F5, KMOD_LCTRL, {Kind::kScreenshotRaw}},
      {SDLK_F5, KMOD_RALT, {Kind::kScreenshotShown}},
      {SDLK_F7, KMOD_RCTRL, {Kind::kRecord}},
      {SDLK_F7, KMOD_NONE, {Kind::kNamed, 0, "F7"}},
      {SDLK_PAUSE, KMOD_NONE, {Kind::kPause}},
      {SDLK_PAUSE, KMOD_LALT, {Kind::kPause}},
      {SDLK_PAUSE, KMOD_LCTRL, {}},  // Ctrl+Pause is Break, not a pause
      {SDLK_LEFT, KMOD_LCTRL, {Kind::kPreviousScene}},
      {SDLK_RIGHT, KMOD_RCTRL, {Kind::kNextScene}},
      {SDLK_LEFTBRACKET, KMOD_LCTRL, {Kind::kBack}},
      {SDLK_RIGHTBRACKET, KMOD_RCTRL, {Kind::kForward}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " mods " + std::to_string(c.mods));
    EXPECT_EQ(host::map_key_down(c.key, c.mods), c.expected);
  }
  EXPECT_EQ(host::map_key_up(SDLK_LALT, KMOD_NONE).kind, Kind::kAltRelease);
  EXPECT_EQ(host::map_key_up(SDLK_RALT, KMOD_NONE).kind, Kind::kAltRelease);
  EXPECT_EQ(host::map_key_up(SDLK_a, KMOD_NONE).kind, Kind::kNone);
}

// What each hot key does, and which still work while an ended program's last picture
// is held (the others then close the window like any key).
TEST(WindowKeys, HotKeysActOnTheWindow) {
  struct Window final : host::HotKeyTarget {
    std::string done;
    void toggle_fullscreen() override { done += "fullscreen"; }
    void toggle_pause() override { done += "pause"; }
    void screenshot_raw() override { done += "raw screenshot"; }
    void screenshot_shown() override { done += "shown screenshot"; }
    void toggle_recording() override { done += "record"; }
    void previous_scene() override { done += "previous scene"; }
    void next_scene() override { done += "next scene"; }
    void back() override { done += "10 s back"; }
    void forward() override { done += "10 s forward"; }
  };
  const struct {
    SDL_Keycode key;
    uint16_t mods;
    const char* does;  // nullptr: not a hot key
    bool after_end;
  } cases[] = {
      {SDLK_RETURN, KMOD_LALT, "fullscreen", true},
      {SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, "fullscreen", true},
      {SDLK_F5, KMOD_LCTRL, "raw screenshot", true},
      {SDLK_F5, KMOD_LCTRL | KMOD_LALT, "raw screenshot", true},
      {SDLK_F5, KMOD_RALT, "shown screenshot", true},
      {SDLK_F7, KMOD_RCTRL, "record", false},
      {SDLK_PAUSE, KMOD_NONE, "pause", false},
      {SDLK_PAUSE, KMOD_LALT | KMOD_LSHIFT, "pause", false},
      {SDLK_PAUSE, KMOD_LCTRL, nullptr, false},
      {SDLK_LEFT, KMOD_LCTRL, "previous scene", true},
      {SDLK_RIGHT, KMOD_RCTRL, "next scene", true},
      {SDLK_LEFTBRACKET, KMOD_LCTRL, "10 s back", true},
      {SDLK_RIGHTBRACKET, KMOD_LCTRL | KMOD_LSHIFT, "10 s forward", true},
      {SDLK_LEFT, KMOD_NONE, nullptr, false},
      {SDLK_RIGHT, KMOD_LALT, nullptr, false},
      {SDLK_LEFTBRACKET, KMOD_NONE, nullptr, false},
      {SDLK_RETURN, KMOD_NONE, nullptr, false},
      {SDLK_F5, KMOD_LSHIFT, nullptr, false},
      {SDLK_F7, KMOD_LALT, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " mods " + std::to_string(c.mods));
    const host::HotKey* hot = host::find_hot_key(c.key, c.mods);
    if (c.does == nullptr) {
      EXPECT_EQ(hot, nullptr);
      continue;
    }
    ASSERT_NE(hot, nullptr);
    Window window;
    (window.*hot->act)();
    EXPECT_EQ(window.done, c.does);
    EXPECT_EQ(hot->after_end, c.after_end);
  }
}

TEST(WindowKeys, ModifiersAreTheAltCtrlShiftAndSystemKeys) {
  for (const SDL_Keycode key : {SDLK_LALT, SDLK_RALT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LSHIFT,
                                SDLK_RSHIFT, SDLK_LGUI, SDLK_RGUI}) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    EXPECT_TRUE(host::is_modifier(key));
  }
  for (const SDL_Keycode key : {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_PAUSE, SDLK_F5, SDLK_CAPSLOCK,
                                SDLK_NUMLOCKCLEAR, SDLK_MODE}) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    EXPECT_FALSE(host::is_modifier(key));
  }
}

TEST(WindowTitle, NamesThePositionAndTheStatesThatApplyInOrder) {
  const struct {
    host::WindowStates states;
    const char* title;
  } cases[] = {
      {{}, "Ironvalve"},
      {{.position = "1:27 printer"}, "Ironvalve - 1:27 printer"},
      {{.position = "0:42 sine scroller", .recording = true, .paused = true},
       "Ironvalve - 0:42 sine scroller - recording, paused"},
      {{.position = "2:32 credits", .ended = true},
       "Ironvalve - 2:32 credits - ended, any key closes"},
      {{.recording = true}, "Ironvalve - recording"},
      {{.paused = true}, "Ironvalve - paused"},
      {{.fullscreen = true}, "Ironvalve - full screen"},
      {{.ended = true}, "Ironvalve - ended, any key closes"},
      {{.recording = true, .paused = true, .fullscreen = true},
       "Ironvalve - recording, paused, full screen"},
      {{.fullscreen = true, .ended = true}, "Ironvalve - full screen, ended, any key closes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(host::window_title(c.states), c.title);
  }
}

TEST(WindowKeys, TextIsTypedInCodePage437) {
  EXPECT_EQ(host::map_text("aZ $", false), (std::vector<uint8_t>{'a', 'Z', ' ', '$'}));
  // é, ü, the full block, the pound sign; the euro sign has no code and is dropped.
  EXPECT_EQ(host::map_text("\xC3\xA9\xC3\xBC\xE2\x96\x88\xC2\xA3\xE2\x82\xAC", false),
            (std::vector<uint8_t>{0x82, 0x81, 0xDB, 0x9C}));
  // While Alt composes, the digits' text is not typed.
  EXPECT_TRUE(host::map_text("2", true).empty());
}

using WindowKeysBuffer = MachineTest;

TEST_F(WindowKeysBuffer, AltWithTopRowDigitsComposesCode219) {
  for (const SDL_Keycode key : {SDLK_2, SDLK_1, SDLK_9}) {
    host::apply_key(host::map_key_down(key, KMOD_LALT));
  }
  EXPECT_EQ(pc::keys_waiting(), 0);
  host::apply_key(host::map_key_up(SDLK_LALT, KMOD_NONE));
  ASSERT_EQ(pc::keys_waiting(), 1);
  EXPECT_EQ(pc::read_key(), 219);
  host::apply_key(host::map_key_down(SDLK_F10, KMOD_NONE));
  EXPECT_EQ(pc::read_key(), 0);
  EXPECT_EQ(pc::read_key(), pc::scan::kF10);
}

// Each line of titles with the show's position ("Ironvalve - 0:07 presents - paused")
// left out ("Ironvalve - paused"), and the positions seen, in order.
std::string states_of(const std::string& titles, std::vector<std::string>* positions = nullptr) {
  std::string out;
  std::istringstream in(titles);
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "Ironvalve - ";
    if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() &&
        std::isdigit(static_cast<unsigned char>(line[prefix.size()])) != 0) {
      const size_t end = line.find(" - ", prefix.size());
      if (positions != nullptr) {
        positions->push_back(line.substr(prefix.size(), end - prefix.size()));
      }
      line = "Ironvalve" + (end == std::string::npos ? "" : line.substr(end));
    }
    out += line + "\n";
  }
  return out;
}

// ---- runs of the executable with SDL's dummy drivers ----

class WindowHostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_window_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs ironvalve with a window on SDL's dummy drivers; `after` is shell text run
  // while it runs (with $! its process id).
  int run(const std::string& args, const std::string& after = "",
          const std::string& stdout_path = "stdout.txt") {
    const std::string binary = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve");
    std::string command = "cd " + shell_quoted(dir_.string()) +
                          " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + binary +
                          " --data " + shell_quoted(IRV_DATA_DIR) + " " + args + " >" +
                          shell_quoted(stdout_path) + " 2>stderr.txt </dev/null";
    if (!after.empty()) command = "(" + command + ") & " + after + "; wait $!";
    const int raw = std::system(("bash -c " + shell_quoted(command)).c_str());
    out_ = read_file(dir_ / "stdout.txt");
    err_ = read_file(dir_ / "stderr.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(WindowHostRun, TakesKeysPresentsFramesAndPrintsTheLastScreen) {
  EXPECT_EQ(run("--keys '@1.5 <Esc>' --stats --trace trace.txt"), 0) << err_;
  EXPECT_NE(out_.find("Hey man, get lost..."), std::string::npos) << out_;
  // Not a terminal: plain text without escapes.
  EXPECT_EQ(out_.find('\x1b'), std::string::npos);
  unsigned long long presented = 0;
  const size_t at = err_.find("frames presented ");
  ASSERT_NE(at, std::string::npos) << err_;
  presented = std::stoull(err_.substr(at + 17));
  EXPECT_GT(presented, 3u) << err_;
  const std::string trace = read_file(dir_ / "trace.txt");
  EXPECT_NE(trace.find(" exit 0"), std::string::npos) << trace;
}

TEST_F(WindowHostRun, UntilEndsTheProgramThroughTheExitChainInRealTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("--keys '@1.5 <Space>' --until 2.5 --trace trace.txt"), 0) << err_;
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Paced: 2.5 virtual seconds take about as long on the wall clock.
  EXPECT_GT(wall_s, 2.0);
  const std::string trace = read_file(dir_ / "trace.txt");
  const size_t halt = trace.find(" halt host");
  ASSERT_NE(halt, std::string::npos) << trace;
  EXPECT_NE(trace.find(" exit 0", halt), std::string::npos) << trace;
}

// The text screen is an output too: a standard output that cannot take it fails the
// run in one line, and the other outputs do not take their names.
TEST_F(WindowHostRun, AStandardOutputThatFailsFailsTheRun) {
  EXPECT_EQ(run("--keys '@1.5 <Esc>' --wav out.wav", "", "/dev/full"), 1) << err_;
  EXPECT_NE(err_.find("cannot write the text screen to standard output: No space left"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().filename() != "stderr.txt") left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The trace goes to standard error: a run stopped by a signal gives no file its name.
TEST_F(WindowHostRun, SigtermEndsTheProgramThroughTheExitChain) {
  const int status = run("--trace - --wav out.wav", "sleep 1.5; kill -TERM $!");
  EXPECT_EQ(status, 128 + SIGTERM) << err_;
  const size_t halt = err_.find(" halt host");
  ASSERT_NE(halt, std::string::npos) << err_;
  EXPECT_NE(err_.find(" exit 0", halt), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
}

// ---- the hot keys, pressed on a real X server (Xvfb) by xdotool ----

struct PngSize {
  int width = 0, height = 0;
};

PngSize png_size(const fs::path& path) {
  const std::string bytes = read_file(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {};
  const auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
           (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

// The files the window wrote into the run's folder whose names end in `suffix`, oldest
// first (the names carry the time).
std::vector<fs::path> written(const fs::path& dir, const std::string& suffix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ironvalve-", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(WindowHostRun, HotKeysTakeScreenshotsRecordAndGoFullscreen) {
  if (std::system("command -v xvfb-run xdotool ffprobe >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs xvfb-run, xdotool and ffprobe";
  }
  const std::string binary = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve");
  // On a 1280x1024 screen: Ctrl+F5, Alt+F5, Ctrl+F7 twice around two seconds,
  // Alt+Enter and Alt+F5 again, then Esc ends the demo. Each state is read once the
  // title shows it, however long a loaded machine takes.
  const std::string script =
      "SDL_AUDIODRIVER=dummy " + binary + " --data " + shell_quoted(IRV_DATA_DIR) +
      " --keys '@1.5 <Space>' --until 90 >stdout.txt 2>stderr.txt & pid=$!; "
      "win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ironvalve' | head -1); "
      "sleep 6; timeout 10 xdotool windowfocus --sync $win; "
      "xdotool key ctrl+F5; sleep 1; xdotool key alt+F5; sleep 1; "
      "title() { xdotool getwindowname $(xdotool search --name '^Ironvalve' | tail -1); }; "
      // The title once it shows $1 (or after 30 s, the title then), for a loaded machine.
      "until_title() { for i in $(seq 300); do t=$(title); case $t in *\"$1\"*) break;; esac; "
      "sleep 0.1; done; echo \"$t\"; }; "
      "xdotool key ctrl+F7; until_title recording >>titles.txt; sleep 2; xdotool key ctrl+F7; "
      "for i in $(seq 300); do case $(title) in *recording*) sleep 0.1;; *) break;; esac; done; "
      "xdotool key alt+Return; until_title 'full screen' >>titles.txt; sleep 1.5; "
      "xdotool key alt+F5; sleep 1; "
      "xdotool key Escape; wait $pid";
  const std::string command = "cd " + shell_quoted(dir_.string()) +
                              " && timeout 180 xvfb-run -a -s '-screen 0 1280x1024x24' bash -c " +
                              shell_quoted(script);
  const int raw = std::system(("bash -c " + shell_quoted(command)).c_str());
  err_ = read_file(dir_ / "stderr.txt");
  ASSERT_TRUE(WIFEXITED(raw)) << err_;
  EXPECT_EQ(WEXITSTATUS(raw), 0) << err_;

  // The title bar tells the state.
  EXPECT_EQ(states_of(read_file(dir_ / "titles.txt")),
            "Ironvalve - recording\nIronvalve - full screen\n");

  const std::vector<fs::path> raws = written(dir_, "-raw.png");
  ASSERT_EQ(raws.size(), 1u) << err_;
  const PngSize native = png_size(raws[0]);
  EXPECT_TRUE((native.width == 320 && native.height == 200) ||
              (native.width == 720 && native.height == 400))
      << native.width << "x" << native.height;

  // As shown: the window's 960x720, then the 4:3 part of the full 1280x1024 screen.
  const std::vector<fs::path> shown = written(dir_, "-shown.png");
  ASSERT_EQ(shown.size(), 2u) << err_;
  EXPECT_EQ(png_size(shown[0]).width, 960);
  EXPECT_EQ(png_size(shown[0]).height, 720);
  EXPECT_EQ(png_size(shown[1]).width, 1280);
  EXPECT_EQ(png_size(shown[1]).height, 960);

  const std::vector<fs::path> videos = written(dir_, ".mp4");
  ASSERT_EQ(videos.size(), 1u) << err_;
  const std::string probe = dir_ / "probe.txt";
  ASSERT_EQ(std::system(("ffprobe -v error -show_entries format=duration:stream=codec_type "
                         "-of default=nw=1 " +
                         shell_quoted(videos[0].string()) + " >" + shell_quoted(probe))
                            .c_str()),
            0);
  const std::string info = read_file(probe);
  EXPECT_NE(info.find("codec_type=video"), std::string::npos) << info;
  EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
  const size_t at = info.find("duration=");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_GT(std::stod(info.substr(at + 9)), 1.0) << info;
}

// ---- the window's states on a real X server ----

class WindowOnXvfb : public WindowHostRun {
 protected:
  void SetUp() override {
    if (std::system("command -v xvfb-run xdotool import >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "needs xvfb-run, xdotool and ImageMagick's import";
    }
    WindowHostRun::SetUp();
  }

  // Runs `script` in bash on a 1280x1024 Xvfb screen, in the test's folder, where
  // $IRV is the ironvalve executable and $DATA the generated data; returns the
  // script's status (not xvfb-run's, which may fail to clean up beside another).
  int run_xvfb(const std::string& script) {
    const std::string binary = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve");
    const std::string full = "export IRV=" + binary + " DATA=" + shell_quoted(IRV_DATA_DIR) +
                             "; (" + script + "); echo $? >status.txt";
    const std::string command = "cd " + shell_quoted(dir_.string()) +
                                " && timeout 180 xvfb-run -a -s '-screen 0 1280x1024x24' bash -c " +
                                shell_quoted(full);
    std::system(("bash -c " + shell_quoted(command)).c_str());
    out_ = read_file(dir_ / "stdout.txt");
    err_ = read_file(dir_ / "stderr.txt");
    const std::string status = read_file(dir_ / "status.txt");
    return status.empty() ? -1 : std::stoi(status);
  }

  std::string file(const std::string& name) const { return read_file(dir_ / name); }
};

// The first line of a text, without its newline.
std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST_F(WindowOnXvfb, ARunTimeErrorKeepsTheLastPictureUntilAKey) {
  // A data folder without the first picture: error 2 in graphics mode.
  fs::copy(IRV_DATA_DIR, dir_ / "data", fs::copy_options::recursive);
  fs::remove(dir_ / "data" / "pr1.Irv");
  const int status = run_xvfb(
      "SDL_AUDIODRIVER=dummy $IRV --data data --keys '@1.5 <Space>' >stdout.txt 2>stderr.txt & "
      "pid=$!; for i in $(seq 300); do grep -q 'Runtime error' stderr.txt && break; sleep 0.1; "
      "done; sleep 1; win=$(xdotool search --name '^Ironvalve' | head -1); "
      "xdotool getwindowname $win >title.txt; import -window $win -depth 8 rgb:held.rgb; "
      "kill -0 $pid && echo alive >alive.txt; "
      "timeout 10 xdotool windowfocus --sync $win; xdotool key space; wait $pid");
  EXPECT_EQ(status, 2) << err_;
  EXPECT_EQ(err_.rfind("Runtime error 2 at ", 0), 0u) << err_;
  // The error came in the first scene.
  std::vector<std::string> positions;
  EXPECT_EQ(states_of(first_line(file("title.txt")), &positions),
            "Ironvalve - ended, any key closes\n");
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_NE(positions[0].find(" opening card"), std::string::npos) << positions[0];
  EXPECT_EQ(first_line(file("alive.txt")), "alive") << "the window closed by itself";
  // The held picture: the error line in the top text row of a black screen.
  const std::string rgb = file("held.rgb");
  ASSERT_EQ(rgb.size(), 960u * 720 * 3);
  const auto lit_rows = [&rgb](int first, int end) {
    int lit = 0;
    for (size_t at = static_cast<size_t>(first) * 960 * 3; at < static_cast<size_t>(end) * 960 * 3;
         ++at) {
      lit += rgb[at] != 0 ? 1 : 0;
    }
    return lit;
  };
  EXPECT_GT(lit_rows(0, 24), 1000);
  EXPECT_EQ(lit_rows(40, 720), 0);
}

// Interleaved 16-bit stereo samples from SDL's disk audio driver.
std::vector<int16_t> samples_of(const std::string& raw) {
  std::vector<int16_t> samples(raw.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                      (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  }
  return samples;
}

TEST_F(WindowOnXvfb, PauseStopsTheClockAndTheSoundWithoutAClick) {
  const auto start = std::chrono::steady_clock::now();
  // Pause a second after the music reaches the speakers (the disk driver's file),
  // for three seconds. The same run headless first: its sound, with no pause.
  const int status = run_xvfb(
      "$IRV --headless --data \"$DATA\" --keys '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>' "
      "--until 10 --wav plain.wav || exit 1; "
      "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw $IRV --data \"$DATA\" "
      "--keys '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>' --until 10 --stats "
      ">stdout.txt 2>stderr.txt & pid=$!; "
      "timeout 30 xdotool search --sync --onlyvisible --name '^Ironvalve' >/dev/null; "
      "for i in $(seq 300); do [ \"$(tail -c 9600 audio.raw | tr -d '\\0' | wc -c)\" -gt 0 ] && "
      "break; sleep 0.1; done; sleep 1; "
      "win=$(xdotool search --onlyvisible --name '^Ironvalve' | tail -1); "
      "timeout 10 xdotool windowfocus --sync $win; xdotool key Pause; sleep 0.5; "
      "xdotool getwindowname $win >paused.txt; sleep 2.5; xdotool key alt+Pause; sleep 0.3; "
      "xdotool getwindowname $win >resumed.txt; wait $pid");
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0) << err_;
  EXPECT_EQ(states_of(first_line(file("paused.txt"))), "Ironvalve - paused\n");
  EXPECT_EQ(states_of(first_line(file("resumed.txt"))), "Ironvalve\n");
  // Ten virtual seconds and three of pause.
  EXPECT_GT(wall_s, 12.5);

  // The speakers: music, then the pause's silence, then music again.
  const std::vector<int16_t> s = samples_of(file("audio.raw"));
  constexpr size_t kRate = 48000;
  size_t first_sound = 0;
  while (first_sound < s.size() && s[first_sound] == 0) ++first_sound;
  ASSERT_LT(first_sound, s.size()) << "no sound at all";
  size_t silence = 0, run = 0;
  for (size_t i = first_sound; i < s.size(); ++i) {
    run = s[i] == 0 ? run + 1 : 0;
    if (run == 2 * kRate * 3 / 2) {  // 1.5 s of stereo frames
      silence = i + 1 - run;
      break;
    }
  }
  ASSERT_GT(silence, first_sound) << "the sound never stopped";
  // The run may begin with a frame's right sample, when the left one reaches zero a
  // frame later: that frame is the fade's last, and the silence begins after it.
  silence += silence % 2;
  // The sound reaches the silence without a step, which a cut would leave (at the
  // sound's level then) and a click is: at most 1/240 of full scale, the last step
  // of a 5 ms fade. Or the sound was at silence by itself when the pause came (the
  // fade then starts from silence): then it stepped there as it does without a pause,
  // so the frames before the silence are found in the plain run, followed by silence
  // there too. A machine too busy to keep the speakers fed cuts the sound itself (an
  // underrun, which --stats counts); the fade can only be judged where there was none.
  const size_t stats_at = err_.find("audio underruns ");
  ASSERT_NE(stats_at, std::string::npos) << err_;
  if (std::stoull(err_.substr(stats_at + 16)) == 0) {
    const int16_t left = s[silence - 2], right = s[silence - 1];
    if (std::abs(left) > 32768 / 240 || std::abs(right) > 32768 / 240) {
      const std::string wav = file("plain.wav");
      const size_t data_at = wav.find("data");
      ASSERT_NE(data_at, std::string::npos) << "plain.wav has no data chunk";
      const std::vector<int16_t> plain = samples_of(wav.substr(data_at + 8));
      constexpr size_t kBefore = 2 * 64;  // 64 frames
      ASSERT_GE(silence, kBefore);
      const auto first = s.begin() + static_cast<std::ptrdiff_t>(silence - kBefore);
      const auto last = s.begin() + static_cast<std::ptrdiff_t>(silence);
      // (A tune repeats itself: the same frames may come more than once.)
      bool silent_after = false;
      for (auto at = std::search(plain.begin(), plain.end(), first, last);
           at != plain.end() && !silent_after; at = std::search(at + 1, plain.end(), first, last)) {
        const auto next = at + static_cast<std::ptrdiff_t>(kBefore);
        silent_after = next + 1 < plain.end() && *next == 0 && *(next + 1) == 0;
      }
      EXPECT_TRUE(silent_after) << "a step into the silence (" << left << ", " << right
                                << ") where the sound went on: a cut, not a fade";
    }
  } else {
    std::cout << "(underruns on a loaded machine: the fade's last step is not judged)\n";
  }
  // And it comes back.
  size_t after = silence;
  while (after < s.size() && s[after] == 0) ++after;
  EXPECT_LT(after, s.size()) << "the sound never came back";
}

TEST_F(WindowOnXvfb, ScaleAndFullscreenSetTheWindowSize) {
  // Each run takes a screenshot as shown (Alt+F5), which has the window's size.
  const int status = run_xvfb(
      "for opts in '--scale 2' '--fullscreen'; do "
      "SDL_AUDIODRIVER=dummy $IRV --data \"$DATA\" $opts --until 5 >stdout.txt 2>stderr.txt & "
      "pid=$!; timeout 30 xdotool search --sync --onlyvisible --name '^Ironvalve' >/dev/null; "
      // (without a graphics card the first window makes way for one drawn differently)
      "sleep 2; win=$(xdotool search --onlyvisible --name '^Ironvalve' | tail -1); "
      "timeout 10 xdotool windowfocus --sync $win; xdotool key alt+F5; sleep 1; "
      "xdotool getwindowname $win >>titles.txt; wait $pid || exit 9; done");
  EXPECT_EQ(status, 0) << err_;
  const std::vector<fs::path> shown = written(dir_, "-shown.png");
  ASSERT_EQ(shown.size(), 2u) << err_;
  EXPECT_EQ(png_size(shown[0]).width, 640);
  EXPECT_EQ(png_size(shown[0]).height, 480);
  // Full screen: the 4:3 part of the 1280x1024 screen.
  EXPECT_EQ(png_size(shown[1]).width, 1280);
  EXPECT_EQ(png_size(shown[1]).height, 960);
  EXPECT_EQ(states_of(file("titles.txt")), "Ironvalve\nIronvalve - full screen\n");
}

// The jump keys while paused: the replay runs, and the pause goes on where it arrives,
// so the raw screenshot is the frame it arrived at; the title names the scene, and the
// frame is the headless host's of the same number.
TEST_F(WindowOnXvfb, JumpsLandOnTheNamedSceneShowingTheHeadlessFrame) {
  const std::string keys = "@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>";
  const int status = run_xvfb(
      "SDL_AUDIODRIVER=dummy $IRV --data \"$DATA\" --keys '" + keys +
      "' --until 60 --stats >stdout.txt 2>stderr.txt & pid=$!; "
      "timeout 30 xdotool search --sync --onlyvisible --name '^Ironvalve' >/dev/null; "
      "for i in $(seq 300); do xdotool getwindowname $(xdotool search --onlyvisible --name "
      "'^Ironvalve' | tail -1) | grep -q ' title' && break; sleep 0.1; done; "
      "win=$(xdotool search --onlyvisible --name '^Ironvalve' | tail -1); "
      "timeout 10 xdotool windowfocus --sync $win; xdotool key Pause; sleep 0.5; "
      "for jump in ctrl+Right ctrl+Right ctrl+Left ctrl+bracketleft; do "
      "xdotool key $jump; sleep 1.5; xdotool getwindowname $win >>titles.txt; "
      "xdotool key ctrl+F5; sleep 1; done; "
      "xdotool key Pause; sleep 0.3; xdotool key Escape; wait $pid");
  EXPECT_EQ(status, 0) << err_;
  std::vector<std::string> positions;
  EXPECT_EQ(states_of(file("titles.txt"), &positions),
            "Ironvalve - paused\nIronvalve - paused\nIronvalve - paused\nIronvalve - paused\n");
  // From the title: the zoom, the starfield, back to the zoom (at 17.4 s), and 10 s
  // back, past the title (from 8.7 s), into the presents' fade.
  ASSERT_EQ(positions.size(), 4u) << file("titles.txt");
  const char* scenes[] = {" zoom", " starfield", " zoom", " presents fades"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(positions[i].substr(positions[i].find(' ')), scenes[i]) << positions[i];
  }
  // The frames the replays arrived at, from --stats: "at 0:17 zoom (frame 1213) after ...".
  std::vector<unsigned long long> arrived;
  for (size_t at = err_.find("(frame "); at != std::string::npos;
       at = err_.find("(frame ", at + 1)) {
    arrived.push_back(std::stoull(err_.substr(at + 7)));
  }
  ASSERT_EQ(arrived.size(), 4u) << err_;
  const std::vector<fs::path> shots = written(dir_, "-raw.png");
  ASSERT_EQ(shots.size(), 4u) << err_;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("jump " + std::to_string(i + 1) + " to frame " + std::to_string(arrived[i]));
    const std::string range = std::to_string(arrived[i]) + ":" + std::to_string(arrived[i]);
    const std::string command = "cd " + shell_quoted(dir_.string()) + " && " +
                                shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve") +
                                " --headless --data " + shell_quoted(IRV_DATA_DIR) + " --keys " +
                                shell_quoted(keys) + " --until " +
                                std::to_string(arrived[i] / 70 + 2) + " --frames headless" +
                                std::to_string(i) + " --frame-range " + range + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", arrived[i]);
    const std::string headless = read_file(dir_ / ("headless" + std::to_string(i)) / name);
    ASSERT_FALSE(headless.empty());
    EXPECT_TRUE(read_file(shots[i]) == headless) << shots[i];
  }
  // Arrivals are quick (measured in the benchmark; here only a loose bound).
  for (size_t at = err_.find("after "); at != std::string::npos; at = err_.find("after ", at + 1)) {
    EXPECT_LT(std::stod(err_.substr(at + 6)), 5.0) << err_;
  }
}

// Keys typed live, written by --record-keys, replay the session exactly: the headless
// host's trace from the recorded script is the window's.
TEST_F(WindowOnXvfb, RecordedKeysReplayTheSessionToTheSameTrace) {
  const int status = run_xvfb(
      "SDL_AUDIODRIVER=dummy $IRV --data \"$DATA\" --record-keys keys.txt --trace window.txt "
      ">stdout.txt 2>stderr.txt & pid=$!; "
      "timeout 30 xdotool search --sync --onlyvisible --name '^Ironvalve' >/dev/null; sleep 2; "
      "win=$(xdotool search --onlyvisible --name '^Ironvalve' | tail -1); "
      "timeout 10 xdotool windowfocus --sync $win; "
      "xdotool key space; sleep 4; xdotool key x; sleep 1.5; xdotool type '@ b'; sleep 1; "
      "xdotool key Escape; wait $pid");
  EXPECT_EQ(status, 0) << err_;
  const std::string recorded = file("keys.txt");
  EXPECT_NE(recorded.find(" <Space>\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(" <Alt64>\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(" <Esc>\n"), std::string::npos) << recorded;
  const std::string command = "cd " + shell_quoted(dir_.string()) + " && " +
                              shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve") +
                              " --headless --data " + shell_quoted(IRV_DATA_DIR) +
                              " --keys-file keys.txt --trace headless.txt >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string window = file("window.txt");
  EXPECT_NE(window.find(" scene 2\n"), std::string::npos) << window;
  EXPECT_EQ(file("headless.txt"), window);
}

}  // namespace
