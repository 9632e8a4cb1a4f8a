// Video export through ffmpeg: the scaler it uses, and short exports checked with
// ffprobe (skipped where ffmpeg is not installed).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/frame_stream.h"
#include "host/capture/video_export.h"
#include "host/picture/frame_scaler.h"
#include "process_helpers.h"

namespace {

using testutil::read_file;
using testutil::shell_quoted;

namespace fs = std::filesystem;

TEST(FrameScaler, IntegerFactorsReplicatePixelsExactly) {
  // 2x1 pixels to 8x4: every source pixel becomes a 4x4 block, no blending.
  const std::vector<uint8_t> in = {255, 0, 0, 0, 0, 255};
  // out starts empty; the size check below shows scale resizes it to width*height*3 bytes, here
  // 8*4*3 = 96.
  std::vector<uint8_t> out;
  host::FrameScaler scaler;
  // The arguments are source width and height, then target width and height: 2x1 to 8x4 is exactly
  // 4x on both axes, so no output pixel falls between two source pixels.
  scaler.scale(in.data(), 2, 1, 8, 4, out);
  ASSERT_EQ(out.size(), 8u * 4 * 3);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Pixels are packed row by row, three bytes each, so pixel (x, y) starts at byte (y*8 +
      // x)*3; for example (5, 2) starts at 63.
      const uint8_t* p = &out[(static_cast<size_t>(y) * 8 + x) * 3];
      // Columns 0 to 3 must be the red source pixel and columns 4 to 7 the blue one; any mixed
      // value fails the comparison.
      const std::vector<uint8_t> expected =
          x < 4 ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 0, 255};
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3), expected) << x << "," << y;
    }
  }
}

TEST(FrameScaler, OddFactorsBlendOnlyAtPixelEdges) {
  // 320 columns to 1440 (4.5x): pre-scaled 5x, then shrunk; a column of pixels keeps
  // a solid core and at most one blended column on each side.
  std::vector<uint8_t> in(320 * 200 * 3, 0);
  // Source column 100 is grey 240 in every row and every channel, and everything else is black.
  // Any output value other than 0 or 240 must therefore come from blending.
  for (int y = 0; y < 200; ++y) {
    for (int c = 0; c < 3; ++c) in[(static_cast<size_t>(y) * 320 + 100) * 3 + c] = 240;
  }
  std::vector<uint8_t> out;
  host::FrameScaler scaler;
  // Width grows 4.5x while height grows 5.4x (200 to 1080), so neither axis is a whole factor.
  scaler.scale(in.data(), 320, 200, 1440, 1080, out);
  ASSERT_EQ(out.size(), 1440u * 1080 * 3);
  int solid = 0, blended = 0;
  // Every source row is alike, so one output row well inside the picture stands for all of them.
  const size_t row = 500;
  // Only the first byte of each pixel is read, which is enough because the source column sets all
  // three channels alike.
  for (int x = 0; x < 1440; ++x) {
    const uint8_t v = out[(row * 1440 + x) * 3];
    if (v == 240) ++solid;
    if (v != 240 && v != 0) ++blended;
  }
  // At 4.5x one source column covers four and a half output columns. The test expects it to touch
  // exactly five, at least three of them pure 240.
  EXPECT_GE(solid, 3);
  EXPECT_LE(blended, 2);
  EXPECT_EQ(solid + blended, 5);
}

TEST(VideoExport, ArgumentsFollowTheFileExtension) {
  // Joins the arguments with a space after each, so a flag and its value, such as "-c:v libx264",
  // can be found as one substring.
  const auto args_of = [](const std::string& path, bool to_stream = false) {
    const std::vector<std::string> args =
        host::ffmpeg_arguments(path, 1440, 1080, 48000, to_stream);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    return joined;
  };
  EXPECT_NE(args_of("a.mp4").find("-c:v libx264"), std::string::npos);
  // H.264 High profile tuned for flat-colour pictures.
  EXPECT_NE(args_of("a.mp4").find("-profile:v high"), std::string::npos);
  EXPECT_NE(args_of("a.mp4").find("-tune animation"), std::string::npos);
  // The MP4 arguments must name no ultrafast preset anywhere.
  EXPECT_EQ(args_of("a.mp4").find("ultrafast"), std::string::npos);
  // The upper-case .MP4 also gets AAC, so the extension is matched regardless of case.
  EXPECT_NE(args_of("a.MP4").find("-c:a aac"), std::string::npos);
  EXPECT_NE(args_of("a.mkv").find("-c:v ffv1"), std::string::npos);
  EXPECT_NE(args_of("a.mkv").find("-c:a flac"), std::string::npos);
  // Frames come with their times, and a repeated picture is not sent again.
  EXPECT_NE(args_of("a.mkv").find("-f matroska"), std::string::npos);
  // 70086/1000 is the 70.086 frames per second that ffprobe later reports in lowest terms as
  // 35043/500; vfr mode lets each frame keep its own time.
  EXPECT_NE(args_of("a.mp4").find("-r 70086/1000 -fps_mode vfr"), std::string::npos);
  // The pixel layout follows the container: YUV 4:2:0 with BT.709 for MP4, and RGB24 for the
  // lossless Matroska output.
  EXPECT_EQ(host::video_frame_pixels("a.mp4"), host::FramePixels::kYuv420Bt709);
  EXPECT_EQ(host::video_frame_pixels("a.mkv"), host::FramePixels::kRgb24);
  // An extension outside the known ones, such as .avi, gets no video codec option at all.
  EXPECT_EQ(args_of("a.avi").find("-c:v"), std::string::npos);
  // The output path comes last, after every option; this call leaves the stream flag at its
  // default.
  EXPECT_EQ(host::ffmpeg_arguments("out.mp4", 1440, 1080, 48000).back(), "out.mp4");
  // A stream is descriptor 4 with its container named: fragments for an MP4, Matroska
  // with the MP4's codecs for a name that says nothing.
  const auto stream_args = [&](const std::string& path) { return args_of(path, true); };
  EXPECT_NE(stream_args("f.mp4").find("frag_keyframe"), std::string::npos);
  // faststart goes back to rewrite the start of the file, which a stream cannot do, so it must be
  // absent.
  EXPECT_EQ(stream_args("f.mp4").find("faststart"), std::string::npos);
  EXPECT_NE(stream_args("f.mp4").find("-f mp4 pipe:4"), std::string::npos);
  EXPECT_NE(stream_args("/dev/stdout").find("-c:v libx264"), std::string::npos);
  EXPECT_NE(stream_args("/dev/stdout").find("-f matroska pipe:4"), std::string::npos);
  EXPECT_NE(stream_args("f.mkv").find("-c:v ffv1"), std::string::npos);
  // With the stream flag set, a path with no extension gets the MP4's YUV layout, matching the
  // libx264 choice above.
  EXPECT_EQ(host::video_frame_pixels("/dev/stdout", true), host::FramePixels::kYuv420Bt709);
}

// Fixture for tests that run the built ironvalve binary and probe what it writes. Each test works
// in its own temporary folder.
class VideoExportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both ffmpeg, through the host's own check, and ffprobe must be present; otherwise the test
    // is skipped rather than failed.
    if (!host::ffmpeg_available() || std::system("ffprobe -version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "ffmpeg is not installed";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name joins the test's name and the process id, so neither separate tests nor
    // concurrent runs share files. It is removed and recreated first, in case an earlier run left
    // it behind.
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_video_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A failed test's folder is kept for inspection. dir_ stays empty when SetUp skipped before
    // setting it.
    if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
  }

  int run(const std::string& args, const std::string& env = "") {
    // env goes before the quoted binary, so it can be a prefix such as env -u or a shell chain
    // ending in &&. Output and errors go to files in the folder, and stdin reads /dev/null.
    const std::string command = "cd '" + dir_.string() + "' && " + env + " '" + IRV_BINARY_DIR +
                                "/ironvalve' --data '" + IRV_DATA_DIR + "' " + args +
                                " >stdout.txt 2>stderr.txt </dev/null";
    const int raw = std::system(command.c_str());
    err_ = read_file(dir_ / "stderr.txt");
    // A run ended by a signal returns -1 rather than an exit status.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // ffprobe's key=value lines for each stream, by codec type.
  std::map<std::string, std::map<std::string, std::string>> probe(const std::string& file) {
    // default=nw=1 prints one key=value per line, with no section wrapper lines.
    const std::string command =
        "ffprobe -v error -show_entries "
        "stream=codec_type,codec_name,width,height,r_frame_rate,"
        "duration,sample_rate,channels -of default=nw=1 '" +
        (dir_ / file).string() + "' > '" + (dir_ / "probe.txt").string() + "'";
    std::map<std::string, std::map<std::string, std::string>> streams;
    // If ffprobe fails, for example on a file not yet complete, the returned map is empty.
    if (std::system(command.c_str()) != 0) return streams;
    std::istringstream in(read_file(dir_ / "probe.txt"));
    std::map<std::string, std::string> current;
    const auto flush = [&] {
      // Streams are keyed by codec_type, so a second stream of the same type replaces the first.
      if (current.count("codec_type")) streams[current["codec_type"]] = current;
      current.clear();
    };
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      // The parse relies on codec_name being the first key of each stream's block. Seeing it
      // stores the block gathered so far and starts a new one.
      if (key == "codec_name") flush();
      current[key] = line.substr(eq + 1);
    }
    // Stores the last stream, which no following codec_name closes.
    flush();
    return streams;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(VideoExportRun, Mp4HasTheRunsLengthFrameRateAndSound) {
  // A five-second headless run with one scripted key, written to MP4. The run's error output is
  // printed if the exit status is not 0.
  ASSERT_EQ(run("--headless --keys '@1.5 <Space>' --until 5 --video out.mp4"), 0) << err_;
  auto streams = probe("out.mp4");
  // Picture, sound, and the text track that holds the chapters.
  ASSERT_EQ(streams.size(), 3u) << read_file(dir_ / "probe.txt");
  // The chapter track shows up as a data stream, so the keys are video, audio and data.
  EXPECT_EQ(streams["data"]["codec_name"], "bin_data");
  auto& video = streams["video"];
  auto& audio = streams["audio"];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], "1440");
  EXPECT_EQ(video["height"], "1080");
  EXPECT_EQ(video["r_frame_rate"], "35043/500");  // 70.086
  EXPECT_EQ(audio["codec_name"], "aac");
  EXPECT_EQ(audio["sample_rate"], "48000");
  EXPECT_EQ(audio["channels"], "2");
  const double video_s = std::stod(video["duration"]);
  const double audio_s = std::stod(audio["duration"]);
  // 0.05 s is about three and a half frames at 70.086 frames per second.
  EXPECT_NEAR(video_s, 5.0, 0.05);
  // In step within one frame.
  EXPECT_NEAR(audio_s, video_s, 1.0 / 70.086 + 0.025);  // plus AAC's frame padding
}

TEST_F(VideoExportRun, FrameStreamsReadBackWithTheirTimesAndPixels) {
  // Two frames of each layout, the second after a gap: ffmpeg must find both at their
  // times, with the bytes that were written.
  struct Case {
    host::FramePixels pixels;
    // ffmpeg's raw pixel-format name for the same layout, used to decode back to comparable bytes.
    const char* raw_format;
  };
  const Case cases[] = {{host::FramePixels::kRgb24, "rgb24"},
                        {host::FramePixels::kYuv420Bt709, "yuv420p"}};
  constexpr int kW = 6, kH = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_format);
    // For the decoded bytes to match, this must equal ffmpeg's raw frame size: 72 for 6x4 rgb24,
    // 36 for 6x4 yuv420p.
    const size_t bytes = host::frame_bytes(kW, kH, c.pixels);
    std::vector<uint8_t> stream = host::frame_stream_header(kW, kH, c.pixels);
    std::vector<uint8_t> sent;
    // Times are in microseconds, so the second frame comes 1.25 s after the first.
    for (const uint64_t time_us : {uint64_t{0}, uint64_t{1'250'000}}) {
      // Each frame is a block carrying its time and size, followed by exactly that many pixel
      // bytes.
      host::append_frame_block(stream, time_us, bytes);
      for (size_t i = 0; i < bytes; ++i) {
        // Bytes stay within 16..215. The pattern shifts by time_us/10000 (0, then 125), so a
        // swapped or repeated frame would not match.
        sent.push_back(static_cast<uint8_t>(16 + (i * 11 + time_us / 10'000) % 200));
        stream.push_back(sent.back());
      }
    }
    const fs::path in = dir_ / "frames.mkv";
    // The temporary ofstream closes the file at the end of this statement, before ffmpeg reads it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    const fs::path raw = dir_ / "frames.raw";
    const fs::path times = dir_ / "times.txt";
    // passthrough keeps just the two frames, without duplicates filling the gap, so the raw file
    // holds exactly the sent bytes.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + in.string() + "' -f rawvideo -pix_fmt " +
                           c.raw_format + " -fps_mode passthrough '" + raw.string() + "'")
                              .c_str()),
              0);
    // csv=p=0 prints each frame's pts_time alone on its own line.
    ASSERT_EQ(std::system(("ffprobe -v error -show_entries frame=pts_time -of csv=p=0 '" +
                           in.string() + "' > '" + times.string() + "'")
                              .c_str()),
              0);
    const std::string decoded = read_file(raw);
    EXPECT_EQ(decoded, std::string(sent.begin(), sent.end()));
    EXPECT_EQ(read_file(times), "0.000000\n1.250000\n");
  }
}

TEST_F(VideoExportRun, MkvUsesLosslessCodecs) {
  // A one-second run is enough, since only the codec names are checked.
  ASSERT_EQ(run("--headless --until 1 --video out.mkv"), 0) << err_;
  auto streams = probe("out.mkv");
  EXPECT_EQ(streams["video"]["codec_name"], "ffv1");
  EXPECT_EQ(streams["audio"]["codec_name"], "flac");
}

// A stream is written in place, in a container that needs no going back over it:
// standard output or error as /dev/stdout names them (H.264 in Matroska: the name has
// no extension), and a FIFO named .mp4 (a fragmented MP4). Nothing else is said on a
// standard error that holds the video: not even the line of a run-time error (a data
// folder without the first picture).
TEST_F(VideoExportRun, StreamsTakeTheVideoInPlace) {
  // Only the standard-error case passes --data data, so only that run lacks pr1.Irv and is
  // expected to exit with status 2.
  fs::copy(IRV_DATA_DIR, dir_ / "data", fs::copy_options::recursive);
  fs::remove(dir_ / "data" / "pr1.Irv");
  struct Case {
    const char* what;
    std::string args, env;
    int status;
    const char* file;
    const char* format;
  };
  // The FIFO case's env creates the FIFO and starts a background cat that copies it to got.mp4,
  // because opening a FIFO for writing blocks until a reader opens it.
  const Case cases[] = {
      {"standard output", "--headless --until 2 --video /dev/stdout", "", 0, "stdout.txt",
       "matroska,webm"},
      {"standard error", "--data data --headless --keys '@1.5 <Space>' --video /dev/stderr", "", 2,
       "stderr.txt", "matroska,webm"},
      {"a FIFO", "--headless --until 2 --video pipe.mp4",
       "mkfifo pipe.mp4 && (cat pipe.mp4 > got.mp4 &) &&", 0, "got.mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run(c.args, c.env), c.status) << err_;
    // The FIFO's reader may still be writing its copy.
    std::map<std::string, std::map<std::string, std::string>> streams;
    // Probes up to 50 times, 100 ms apart (5 s in all), until both video and audio are found.
    for (int wait = 0; wait < 50 && streams.size() < 2; ++wait) {
      streams = probe(c.file);
      if (streams.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(streams["video"]["codec_name"], "h264") << read_file(dir_ / "probe.txt");
    EXPECT_EQ(streams["audio"]["codec_name"], "aac");
    const std::string command =
        "ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '" +
        (dir_ / c.file).string() + "' > '" + (dir_ / "format.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir_ / "format.txt"), std::string(c.format) + "\n");
    // Removed so the next case's mkfifo finds no existing file; fs::remove simply returns false
    // where none exists.
    fs::remove(dir_ / "pipe.mp4");
  }
  EXPECT_EQ(read_file(dir_ / "stderr.txt").find("Runtime error"), std::string::npos);
}

TEST_F(VideoExportRun, WithoutADisplayTheDemoGoesToIronvalveMp4) {
  // All three display variables are removed from the environment, so the binary finds no display.
  ASSERT_EQ(run("--until 2", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"), 0) << err_;
  EXPECT_NE(err_.find("no display"), std::string::npos) << err_;
  // The message must name the file written instead.
  EXPECT_NE(err_.find("ironvalve.mp4"), std::string::npos) << err_;
  auto streams = probe("ironvalve.mp4");
  // --until 2 still applies, so the fallback file holds about two seconds of video.
  EXPECT_NEAR(std::stod(streams["video"]["duration"]), 2.0, 0.05);
}

// Runs outside the fixture because it needs no ffmpeg.
TEST(VideoExportMissing, WithoutFfmpegOneLineAndStatusOne) {
  const fs::path empty =
      fs::path(::testing::TempDir()) / ("irv_nopath_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  // PATH holds only the empty folder, while the binary is started by its full path: it runs, but
  // can find no ffmpeg.
  const std::string command = "cd '" + empty.string() + "' && env PATH='" + empty.string() + "' '" +
                              IRV_BINARY_DIR +
                              "/ironvalve' --headless --until 1 --video x.mp4"
                              " 2>err.txt >/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  const std::string err = read_file(empty / "err.txt");
  EXPECT_NE(err.find("ffmpeg"), std::string::npos) << err;
  // Exactly one newline, so the error is a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // No partial x.mp4 is left after the refusal.
  EXPECT_FALSE(fs::exists(empty / "x.mp4"));
  fs::remove_all(empty);
}

}  // namespace
