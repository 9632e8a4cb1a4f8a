// The show as a timeline, end to end through the built `ironvalve`: --from replays up to
// its moment and writes from there exactly what a run from power-on writes; --until
// ends at a scene; a video's chapters are the scenes its frames show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/scene_titles.h"
#include "process_helpers.h"

namespace {

using testutil::read_file;
using testutil::shell_quoted;

namespace fs = std::filesystem;

constexpr const char* kSoundBlaster = "@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>";
constexpr const char* kNoSound = "@1.5 <Space>";

// Retrace k begins at k * 10^12 / 70086 ns (the VGA's 70.086 Hz).
int64_t RetraceNs(uint64_t k) {
  return static_cast<int64_t>(k * 1'000'000'000'000ULL / 70086);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The scene starts of a trace: (time in ns, scene).
std::vector<std::pair<int64_t, int>> SceneStarts(const std::string& trace) {
  std::vector<std::pair<int64_t, int>> starts;
  for (const std::string& line : Lines(trace)) {
    if (const std::optional<int> scene = host::scene_of_trace(line)) {
      starts.emplace_back(std::llround(std::stod(line) * 1e9), *scene);
    }
  }
  return starts;
}

class ShowTimeline : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_timeline_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs ironvalve headless in the test's folder; the exit status.
  int Run(const std::vector<std::string>& args) {
    std::string command = shell_quoted(std::string(IRV_BINARY_DIR) + "/ironvalve") +
                          " --headless --data " + shell_quoted(IRV_DATA_DIR);
    for (const std::string& a : args) command += " " + shell_quoted(a);
    command = "cd " + shell_quoted(dir_.string()) + " && " + command +
              " >stdout.txt 2>stderr.txt </dev/null";
    const int raw = std::system(command.c_str());
    err_ = read_file(dir_ / "stderr.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // The PNG frames a run wrote into `folder`, by number.
  std::vector<uint64_t> Frames(const std::string& folder) const {
    std::vector<uint64_t> frames;
    for (const auto& entry : fs::directory_iterator(dir_ / folder)) {
      frames.push_back(std::stoull(entry.path().filename().string().substr(6, 6)));
    }
    std::sort(frames.begin(), frames.end());
    return frames;
  }

  std::string Frame(const std::string& folder, uint64_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(n));
    return read_file(dir_ / folder / name);
  }

  fs::path dir_;
  std::string err_;
};

// --from at three moments (inside a scene, at a scene's start, in the greetings), with
// sound and without: the frames keep their numbers from power-on and equal those of a
// run from power-on; the WAV is the same run's sound from the sample the first frame's
// retrace falls in.
TEST_F(ShowTimeline, FromWritesWhatARunFromPowerOnWritesFromThere) {
  const struct {
    const char* what;
    const char* keys;
    const char* from;
    const char* until;
  } cases[] = {
      {"sound, inside the sine scroller", kSoundBlaster, "50.0", "51.5"},
      {"sound, the printer's start", kSoundBlaster, "scene:17", "89"},
      {"sound, in the greetings", kSoundBlaster, "2:15.5", "137"},
      {"no sound, inside the sine scroller", kNoSound, "30", "31.5"},
      {"no sound, the printer's start", kNoSound, "scene:17", "49"},
      {"no sound, in the greetings", kNoSound, "1:10.5", "72"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "full");
    fs::remove_all(dir_ / "from");
    // The whole run writes only the frames from four seconds before its end on.
    const std::string range = std::to_string((std::stoi(c.until) - 4) * 70) + ":";
    ASSERT_EQ(Run({"--keys", c.keys, "--until", c.until, "--trace", "full.txt", "--wav", "full.wav",
                   "--frames", "full", "--frame-range", range, "--force"}),
              0)
        << err_;
    ASSERT_EQ(Run({"--keys", c.keys, "--until", c.until, "--from", c.from, "--trace", "from.txt",
                   "--wav", "from.wav", "--frames", "from", "--force"}),
              0)
        << err_;
    // The whole trace: the replay up to --from is part of the run.
    EXPECT_EQ(read_file(dir_ / "from.txt"), read_file(dir_ / "full.txt"));

    // The moment: a time, or the scene's start in the trace.
    int64_t moment_ns = 0;
    const std::string from = c.from;
    if (from.rfind("scene:", 0) == 0) {
      const int scene = std::stoi(from.substr(6));
      for (const auto& [t, s] : SceneStarts(read_file(dir_ / "full.txt"))) {
        if (s == scene) moment_ns = t;
      }
      ASSERT_GT(moment_ns, 0);
    } else if (const size_t colon = from.find(':'); colon != std::string::npos) {
      moment_ns = std::llround(
          (std::stod(from.substr(0, colon)) * 60 + std::stod(from.substr(colon + 1))) * 1e9);
    } else {
      moment_ns = std::llround(std::stod(from) * 1e9);
    }

    const std::vector<uint64_t> frames = Frames("from");
    ASSERT_GT(frames.size(), 60u);
    const uint64_t first = frames.front();
    // The first retrace at or after the moment (the trace's times are to the microsecond).
    EXPECT_GE(RetraceNs(first), moment_ns - 1000);
    EXPECT_LT(RetraceNs(first - 1), moment_ns);
    std::vector<uint64_t> full_frames = Frames("full");
    std::erase_if(full_frames, [&](uint64_t n) { return n < first; });
    EXPECT_EQ(frames, full_frames);
    for (const uint64_t n : frames)
      ASSERT_TRUE(Frame("from", n) == Frame("full", n)) << "frame " << n;

    const std::string full_wav = read_file(dir_ / "full.wav");
    const std::string from_wav = read_file(dir_ / "from.wav");
    ASSERT_GT(full_wav.size(), 44u);
    ASSERT_GT(from_wav.size(), 44u);
    const size_t sample = static_cast<size_t>(RetraceNs(first) * 48000 / 1'000'000'000);
    ASSERT_EQ(full_wav.size() - 44, sample * 4 + (from_wav.size() - 44));
    EXPECT_TRUE(full_wav.compare(44 + sample * 4, std::string::npos, from_wav, 44) == 0);
  }
}

TEST_F(ShowTimeline, UntilASceneEndsWhenItBeginsAndFromMustComeBeforeTheEnd) {
  ASSERT_EQ(Run({"--keys", kNoSound, "--until", "scene:5", "--trace", "trace.txt"}), 0) << err_;
  const std::vector<std::string> trace = Lines(read_file(dir_ / "trace.txt"));
  ASSERT_GE(trace.size(), 3u);
  const auto scene5 = std::find_if(trace.begin(), trace.end(), [](const std::string& l) {
    return host::scene_of_trace(l) == 5;
  });
  ASSERT_NE(scene5, trace.end());
  EXPECT_EQ(scene5[1].substr(scene5[1].find(' ')), " halt host");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--from", "20", "--until", "10"},
                                             {"--from", "scene:9", "--until", "scene:9"},
                                             {"--from", "scene:30"},
                                             {"--until", "1:75"}}) {
    EXPECT_EQ(Run(args), 64) << args[1];
    EXPECT_NE(err_.find("see --help"), std::string::npos) << err_;
  }
  // A moment the run never reaches: nothing is written.
  EXPECT_EQ(Run({"--keys", "@1.5 <Esc>", "--from", "30", "--wav", "out.wav"}), 1);
  EXPECT_NE(err_.find("before --from"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
}

// A short video's chapters (ffprobe) are the scenes its frames show, as the trace tells
// them: a scene that begins and ends between two retraces shows on no frame.
TEST_F(ShowTimeline, AVideoHasAChapterForEverySceneItsFramesShow) {
  if (std::system("command -v ffmpeg ffprobe >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs ffmpeg and ffprobe";
  }
  for (const char* name : {"clip.mp4", "clip.mkv", "clip.webm"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"--keys", kSoundBlaster, "--from", "6.5", "--until", "9.3", "--video", name,
                   "--trace", "trace.txt", "--chapters", "chapters.txt", "--force"}),
              0)
        << err_;
    // From the trace: the scene each frame of the video shows.
    const std::vector<std::pair<int64_t, int>> starts = SceneStarts(read_file(dir_ / "trace.txt"));
    uint64_t frame = 0;
    while (RetraceNs(frame) < 6'500'000'000) ++frame;
    const uint64_t first = frame;
    std::vector<std::pair<double, std::string>> expected;  // video seconds, title
    for (; RetraceNs(frame) <= 9'300'000'000; ++frame) {
      int scene = 0;
      for (const auto& [t, s] : starts) {
        if (t <= RetraceNs(frame)) scene = s;
      }
      const std::string title(host::scene_title(scene));
      if (expected.empty() || expected.back().second != title) {
        expected.emplace_back(static_cast<double>(frame - first) / 70.086, title);
      }
    }
    ASSERT_GE(expected.size(), 3u);
    const std::string probe = dir_ / "probe.txt";
    ASSERT_EQ(std::system(("ffprobe -v error -show_chapters -of compact=p=0 " +
                           shell_quoted((dir_ / name).string()) + " >" + shell_quoted(probe))
                              .c_str()),
              0);
    const std::vector<std::string> chapters = Lines(read_file(probe));
    ASSERT_EQ(chapters.size(), expected.size()) << read_file(probe);
    for (size_t i = 0; i < chapters.size(); ++i) {
      SCOPED_TRACE(chapters[i]);
      const size_t at = chapters[i].find("start_time=");
      ASSERT_NE(at, std::string::npos);
      EXPECT_NEAR(std::stod(chapters[i].substr(at + 11)), expected[i].first, 0.002);
      EXPECT_NE(chapters[i].find("title=" + expected[i].second), std::string::npos);
    }
    // --chapters writes the same list.
    const std::string written = read_file(dir_ / "chapters.txt");
    for (const auto& [t, title] : expected) {
      EXPECT_NE(written.find("title=" + title + "\n"), std::string::npos) << written;
    }
  }
}

TEST_F(ShowTimeline, RecordedKeysReplayTheRunExactly) {
  ASSERT_EQ(Run({"--keys", "@1.5 <Space> @8 x @9.5 <Alt64> @12 <Esc>", "--trace", "first.txt",
                 "--record-keys", "keys.txt"}),
            0)
      << err_;
  ASSERT_EQ(Run({"--keys-file", "keys.txt", "--trace", "again.txt"}), 0) << err_;
  EXPECT_EQ(read_file(dir_ / "again.txt"), read_file(dir_ / "first.txt"));
  EXPECT_EQ(read_file(dir_ / "keys.txt"),
            "@1.500000000 <Space>\n@8.000000000 x\n@9.500000000 <Alt64>\n@12.000000000 <Esc>\n");
}

}  // namespace
