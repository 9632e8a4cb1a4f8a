// PNG frames written by worker threads: every file holds its own frame's picture, a
// repeated picture is written with the same bytes, a failure is reported and leaves no
// temporary files.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/capture/frame_files.h"
#include "host/capture/png_writer.h"

namespace {

namespace fs = std::filesystem;

class FrameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("irv_frames_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string file(int n) const {
    return (dir_ / ("frame-" + std::to_string(n) + ".png")).string();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  fs::path dir_;
};

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels of a PNG file as RGB, or empty.
std::vector<uint8_t> decoded(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

// A flat picture with a band whose colour depends on `seed`.
std::vector<uint8_t> picture(int width, int height, uint8_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0x20);
  for (int y = height / 3; y < height / 2; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = seed;
      p[1] = static_cast<uint8_t>(x);
      p[2] = static_cast<uint8_t>(seed ^ y);
    }
  }
  return rgb;
}

TEST_F(FrameFilesTest, EveryFileHoldsItsFramesPictureAsTheDirectWriterWouldWriteIt) {
  // Frames 0..11: pictures A A B A A A(text-mode size) ... with repeats told and untold.
  struct Frame {
    int width, height;
    uint8_t seed;
    bool told_same;
  };
  const Frame frames[] = {{320, 200, 1, false}, {320, 200, 1, true},  {320, 200, 1, false},
                          {320, 200, 2, false}, {320, 200, 1, false}, {720, 400, 1, false},
                          {720, 400, 1, true},  {320, 200, 3, false}, {320, 200, 3, false},
                          {320, 200, 4, false}, {360, 400, 4, false}, {320, 200, 4, false}};
  {
    host::FrameFiles writer(2);
    for (int n = 0; n < static_cast<int>(std::size(frames)); ++n) {
      const Frame& f = frames[n];
      writer.add(file(n), f.width, f.height, picture(f.width, f.height, f.seed), f.told_same,
                 false);
    }
    EXPECT_EQ(writer.finish(), "");
    EXPECT_FALSE(writer.failed());
  }
  ASSERT_EQ(names().size(), std::size(frames));  // and no temporary files beside them
  for (int n = 0; n < static_cast<int>(std::size(frames)); ++n) {
    SCOPED_TRACE(n);
    const Frame& f = frames[n];
    const std::vector<uint8_t> rgb = picture(f.width, f.height, f.seed);
    EXPECT_EQ(read_bytes(file(n)), host::encode_png(f.width, f.height, rgb.data()));
    int width = 0, height = 0;
    EXPECT_EQ(decoded(file(n), width, height), rgb);
    EXPECT_EQ(width, f.width);
    EXPECT_EQ(height, f.height);
  }
  // The direct writer (screenshots) writes the same bytes.
  const std::vector<uint8_t> rgb = picture(320, 200, 9);
  ASSERT_TRUE(host::write_png(file(99), 320, 200, rgb));
  EXPECT_EQ(read_bytes(file(99)), host::encode_png(320, 200, rgb.data()));
}

TEST_F(FrameFilesTest, AFrameThatCannotBeWrittenIsReportedAndLeavesNothing) {
  host::FrameFiles writer(2);
  const std::vector<uint8_t> rgb = picture(320, 200, 5);
  writer.add(file(0), 320, 200, rgb, false, false);
  const std::string missing = (dir_ / "gone" / "frame-1.png").string();
  writer.add(missing, 320, 200, rgb, true, false);
  for (int n = 2; n < 40; ++n) writer.add(file(n), 320, 200, picture(320, 200, 6), false, false);
  const std::string error = writer.finish();
  EXPECT_TRUE(writer.failed());
  EXPECT_NE(error.find("cannot write PNG file"), std::string::npos) << error;
  EXPECT_NE(error.find("gone"), std::string::npos) << error;
  // Whatever was written is whole; nothing half-written is left.
  for (const std::string& name : names()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.rfind("frame-", 0), 0u);
    int width = 0, height = 0;
    EXPECT_FALSE(decoded((dir_ / name).string(), width, height).empty());
  }
  // Once failed, later frames are dropped at once.
  writer.add(file(50), 320, 200, rgb, false, false);
  EXPECT_EQ(writer.finish(), error);
  EXPECT_FALSE(fs::exists(file(50)));
}

}  // namespace
