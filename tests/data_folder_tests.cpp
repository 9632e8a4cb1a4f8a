// Where ironvalve finds the demo's files without --data: the search order, the match
// without regard to case, and the one line and status 64 when no folder holds them,
// both in the search itself and through the built program moved about.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/data_folder.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::shell_quoted;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            (std::string("irv_data_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  // A folder holding the demo's files (one byte each), with names spelt by `spell`;
  // `left_out` is not written.
  fs::path demo_files(const fs::path& dir, const std::string& left_out = "",
                      int (*spell)(int) = nullptr) {
    fs::create_directories(dir);
    for (const std::string_view name : host::kDemoFiles) {
      if (name == left_out) continue;
      std::string spelt(name);
      if (spell != nullptr) {
        std::transform(spelt.begin(), spelt.end(), spelt.begin(),
                       [&](char c) { return static_cast<char>(spell(c)); });
      }
      std::ofstream(dir / spelt, std::ios::binary) << 'x';
    }
    return dir;
  }

  fs::path root_;
};

TEST(DataFolderFiles, AreTheFilesTheBuildGenerates) {
  std::set<std::string> generated;
  for (const auto& entry : fs::directory_iterator(IRV_DATA_DIR)) {
    generated.insert(entry.path().filename().string());
  }
  const std::set<std::string> listed(host::kDemoFiles.begin(), host::kDemoFiles.end());
  EXPECT_EQ(listed, generated);
  EXPECT_TRUE(host::holds_demo_files(IRV_DATA_DIR));
}

TEST_F(DataFolderTest, TheFirstFolderThatHoldsEveryFileWins) {
  enum Where { kCurrent, kBesideProgram, kInstalled, kNone };
  struct Case {
    const char* what;
    std::vector<Where> full;     // folders holding every file
    std::vector<Where> partial;  // folders missing one file
    Where found;
  };
  const Case cases[] = {
      {"all three", {kCurrent, kBesideProgram, kInstalled}, {}, kCurrent},
      {"the build tree", {kBesideProgram, kInstalled}, {kCurrent}, kBesideProgram},
      {"an installation", {kInstalled}, {kCurrent, kBesideProgram}, kInstalled},
      {"only partial folders", {}, {kCurrent, kBesideProgram, kInstalled}, kNone},
      {"nothing at all", {}, {}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path base = root_ / c.what;
    const fs::path folders[] = {base / "work", base / "prefix/bin/data",
                                base / "prefix/share/ironvalve"};
    fs::create_directories(base / "work");
    fs::create_directories(base / "prefix/bin");
    for (const Where w : c.full) demo_files(folders[w]);
    for (const Where w : c.partial) demo_files(folders[w], "Merinda3.Pal");
    const host::DataSearch search = host::find_data_folder(base / "work", base / "prefix/bin");
    ASSERT_EQ(search.looked.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(search.looked[static_cast<size_t>(i)], fs::absolute(folders[i]).lexically_normal());
    }
    EXPECT_EQ(search.found,
              c.found == kNone ? fs::path() : fs::absolute(folders[c.found]).lexically_normal());
  }
}

TEST_F(DataFolderTest, NamesMatchWithoutRegardToCaseAndMustBeFiles) {
  const struct {
    const char* what;
    int (*spell)(int);
    bool folder_for_a_file;
    bool holds;
  } cases[] = {
      {"as the demo spells them", nullptr, false, true},
      {"upper case", ::toupper, false, true},
      {"lower case", ::tolower, false, true},
      {"a folder named as a file", nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root_ / c.what;
    demo_files(dir, c.folder_for_a_file ? "greeting.s" : "", c.spell);
    if (c.folder_for_a_file) fs::create_directories(dir / "greeting.s");
    EXPECT_EQ(host::holds_demo_files(dir), c.holds);
  }
  EXPECT_FALSE(host::holds_demo_files(root_ / "no such folder"));
}

TEST_F(DataFolderTest, WithoutTheProgramsPlaceOnlyTheCurrentFolderIsTried) {
  const host::DataSearch search = host::find_data_folder(demo_files(root_ / "here"), {});
  EXPECT_EQ(search.looked, std::vector<fs::path>{fs::absolute(root_ / "here")});
  EXPECT_EQ(search.found, fs::absolute(root_ / "here"));
}

TEST_F(DataFolderTest, TheMessageNamesEveryFolderTriedAndTheOption) {
  const host::DataSearch search = host::find_data_folder(root_ / "a", root_ / "b/bin");
  const std::string message = host::no_data_message(search);
  for (const fs::path& folder : search.looked) {
    EXPECT_NE(message.find("'" + folder.string() + "'"), std::string::npos) << message;
  }
  EXPECT_NE(message.find("(the current folder)"), std::string::npos) << message;
  EXPECT_NE(message.find("--data DIR"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `program` with `args`, run in `dir`; what it prints is kept in `scratch`.
ProgramRun run_in(const fs::path& dir, const fs::path& program,
                  const std::vector<std::string>& args, const fs::path& scratch) {
  std::string command =
      "cd " + shell_quoted(dir.string()) + " && " + shell_quoted(program.string());
  for (const std::string& a : args) command += " " + shell_quoted(a);
  const fs::path out = scratch / "stdout.txt";
  const fs::path err = scratch / "stderr.txt";
  command += " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
}

// The built program, copied into folders of a test's own, finds the data in each of the
// places it looks, and says where it looked when none holds it.
TEST_F(DataFolderTest, TheProgramFindsItsDataWhereverItIsRunFrom) {
  const fs::path program = root_ / "prefix/bin/ironvalve";
  fs::create_directories(program.parent_path());
  fs::copy_file(fs::path(IRV_BINARY_DIR) / "ironvalve", program);
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  const std::vector<std::string> esc = {"--headless", "--keys", "@1.5 <Esc>"};

  // Nowhere: one line naming the three folders, status 64, before the virtual PC starts.
  const ProgramRun none = run_in(elsewhere, program, esc, root_);
  EXPECT_EQ(none.status, 64);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
  for (const fs::path& folder :
       {elsewhere, root_ / "prefix/bin/data", root_ / "prefix/share/ironvalve"}) {
    EXPECT_NE(none.err.find("'" + fs::absolute(folder).string() + "'"), std::string::npos)
        << none.err;
  }
  EXPECT_NE(none.err.find("--data DIR"), std::string::npos) << none.err;

  // Then each place on its own.
  const struct {
    const char* what;
    fs::path data;
    fs::path run_from;
  } places[] = {
      {"installed", root_ / "prefix/share/ironvalve", elsewhere},
      {"beside the program", root_ / "prefix/bin/data", elsewhere},
      {"the current folder", elsewhere / "demo", elsewhere / "demo"},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.what);
    fs::create_directories(place.data.parent_path());
    fs::copy(IRV_DATA_DIR, place.data, fs::copy_options::recursive);
    const ProgramRun found = run_in(place.run_from, program, esc, root_);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("Hey man, get lost..."), std::string::npos) << found.out;
    if (place.data != elsewhere / "demo") fs::remove_all(place.data);
  }

  // --data is taken as given, even where the search would find the files.
  const ProgramRun given =
      run_in(elsewhere / "demo", program, {"--headless", "--data", "nothing-here"}, root_);
  EXPECT_EQ(given.status, 64);
  EXPECT_NE(given.err.find("'nothing-here' not found"), std::string::npos) << given.err;
}

// The build's own program finds build/data from any folder.
TEST_F(DataFolderTest, TheBuiltProgramRunsFromAnyFolder) {
  for (const fs::path& dir : {root_, fs::path(IRV_SOURCE_DIR), fs::path(IRV_SOURCE_DIR) / "src"}) {
    SCOPED_TRACE(dir.string());
    const ProgramRun r = run_in(dir, fs::path(IRV_BINARY_DIR) / "ironvalve",
                                {"--headless", "--keys", "@1.5 <Esc>"}, root_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Hey man, get lost..."), std::string::npos) << r.out;
  }
}

}  // namespace
