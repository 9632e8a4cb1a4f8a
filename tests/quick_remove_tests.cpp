// Removing large files at once: the name goes, this process keeps no descriptor and no
// child of it, and a folder held files were in can be removed before the hold ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/capture/quick_remove.h"

namespace {

namespace fs = std::filesystem;

size_t open_descriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

bool has_children() {
  return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

class QuickRemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("irv_quick_remove_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file of `bytes` without its blocks (sparse): large, and cheap to make.
  std::string make(const std::string& name, uintmax_t bytes) const {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "x";
    fs::resize_file(path, bytes);
    return path.string();
  }
  fs::path dir_;
};

TEST_F(QuickRemoveTest, RemovesSmallAndLargeFiles) {
  const size_t descriptors = open_descriptors();
  const struct {
    const char* name;
    uintmax_t bytes;
  } cases[] = {{"small.wav", 1000}, {"large.wav", uintmax_t{3} << 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = make(c.name, c.bytes);
    EXPECT_TRUE(host::remove_quickly(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_FALSE(has_children());
  }
  EXPECT_FALSE(host::remove_quickly((dir_ / "missing.wav").string()));
}

// The folder goes while the hold lasts; then the last references leave this process.
TEST_F(QuickRemoveTest, AFolderGoesWhileItsFilesAreHeld) {
  const size_t descriptors = open_descriptors();
  fs::create_directories(dir_ / "inner");
  const std::string a = make("inner/a.wav", uintmax_t{1} << 30);
  const std::string b = make("inner/b.wav", uintmax_t{2} << 30);
  {
    host::RemovalHold hold;
    hold.hold(a);
    hold.hold(b);
    hold.hold((dir_ / "inner/none.wav").string());
    EXPECT_EQ(open_descriptors(), descriptors + 2);
    fs::remove_all(dir_ / "inner");
    EXPECT_FALSE(fs::exists(dir_ / "inner"));
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_FALSE(has_children());
}

}  // namespace
