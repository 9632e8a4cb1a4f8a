// The temporary folder owner: made under TMPDIR, removed with its files by its owner or
// by the stop signals' clean-up, and a reason in one line when it cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/capture/output_file.h"
#include "host/capture/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// TMPDIR set for the test's length, and the variables read before it unset.
class TmpdirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("irv_temp_folder_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name);
    }
    ::setenv("TMPDIR", root_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(root_);
  }
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TmpdirTest, MadeUnderTmpdirAndRemovedWithItsFiles) {
  std::string why;
  fs::path path;
  {
    std::unique_ptr<host::TempFolder> folder = host::TempFolder::make("irvtest", why);
    ASSERT_NE(folder, nullptr) << why;
    EXPECT_EQ(why, "");
    path = folder->path();
    EXPECT_EQ(path.parent_path(), root_);
    EXPECT_EQ(path.filename().string().rfind("irvtest_", 0), 0u);
    EXPECT_TRUE(fs::is_directory(path));
    const std::string a = folder->file("a.wav");
    EXPECT_EQ(fs::path(a), path / "a.wav");
    std::ofstream(a) << "a";
    std::ofstream(folder->file("b.mod")) << "b";
    // One the owner was not told of goes too.
    std::ofstream(path / "c.txt") << "c";
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(root_));
}

// A second stop signal ends the process at once: its handler removes the tracked paths
// in the order of the places they hold, and a folder goes only once it is empty. Paths
// freed before a folder's second file is named leave low places that file and the
// folder could take ahead of the first file.
TEST_F(TmpdirTest, TheSignalCleanUpRemovesTheFolderAndItsFiles) {
  const std::string other1 = (root_ / "other1.part").string();
  const std::string other2 = (root_ / "other2.part").string();
  host::track_temp_file(other1);
  host::track_temp_file(other2);
  std::string why;
  std::unique_ptr<host::TempFolder> folder = host::TempFolder::make("one", why);
  ASSERT_NE(folder, nullptr) << why;
  std::ofstream(folder->file("a.wav")) << "a";
  host::untrack_temp_file(other1);
  host::untrack_temp_file(other2);
  std::ofstream(folder->file("b.wav")) << "b";
  std::unique_ptr<host::TempFolder> second = host::TempFolder::make("two", why);
  ASSERT_NE(second, nullptr) << why;
  std::ofstream(second->file("x.wav")) << "x";
  host::unlink_tracked_temp_files();
  EXPECT_TRUE(fs::is_empty(root_));
  folder.reset();
  second.reset();
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(TmpdirTest, WhyItCannotBeMadeIsOneLine) {
  std::ofstream(root_ / "plain") << "a file";
  const struct {
    fs::path tmpdir;
    const char* reason;
  } cases[] = {
      {root_ / "missing", "No such file or directory"},
      {root_ / "plain", "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    std::string why;
    EXPECT_EQ(host::TempFolder::make("irvtest", why), nullptr);
    EXPECT_EQ(
        why, "cannot make a temporary folder in '" + c.tmpdir.string() + "' (TMPDIR): " + c.reason);
  }
}

// TMPDIR first, then the other names the C++ library reads, then /tmp.
TEST_F(TmpdirTest, TheRootFollowsTheEnvironment) {
  EXPECT_EQ(host::temp_root().path, root_.string());
  EXPECT_EQ(host::temp_root().variable, "TMPDIR");
  ::unsetenv("TMPDIR");
  ::setenv("TEMP", "/somewhere", 1);
  EXPECT_EQ(host::temp_root().path, "/somewhere");
  EXPECT_EQ(host::temp_root().variable, "TEMP");
  ::setenv("TEMP", "", 1);
  EXPECT_EQ(host::temp_root().path, "/tmp");
  EXPECT_EQ(host::temp_root().variable, "");
}

}  // namespace
