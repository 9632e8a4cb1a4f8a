// The installation and the Debian package: installed into a temporary prefix and moved,
// or extracted from the package into a temporary folder, both programs run from another
// folder and find their data; the manual pages, the desktop entry and its icons are in
// place, and nothing installed names the prefix it was installed into.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/data_folder.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::shell_quoted;

struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

bool have_tool(const std::string& name) {
  return std::system(("command -v " + shell_quoted(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The width and height a PNG's header gives, or 0, 0 when it is no PNG.
std::pair<uint32_t, uint32_t> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto big_endian = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            (std::string("irv_install_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "elsewhere");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  // `command` (shell text) run in `dir`; what it prints is kept beside the test's folders.
  ShellRun run_in(const fs::path& dir, const std::string& command) const {
    const fs::path out = root_ / "stdout.txt";
    const fs::path err = root_ / "stderr.txt";
    const std::string line = "cd " + shell_quoted(dir.string()) + " && " + command + " >" +
                             shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) +
                             " </dev/null";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
  }

  // Both programs of the installation under `bin`, run from a folder outside it.
  void expect_programs_run(const fs::path& bin, const fs::path& data) const {
    const ShellRun demo = run_in(root_ / "elsewhere", shell_quoted((bin / "ironvalve").string()) +
                                                          " --headless --keys '@1.5 <Esc>'");
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.out.find("Hey man, get lost..."), std::string::npos) << demo.out;
    const ShellRun player =
        run_in(root_ / "elsewhere", shell_quoted((bin / "irvplay").string()) + " " +
                                        shell_quoted((data / "irvsong.mod").string()) +
                                        " --seconds 1 --wav song.wav --force");
    EXPECT_EQ(player.status, 0) << player.err;
    EXPECT_EQ(read_file(root_ / "elsewhere/song.wav").substr(0, 4), "RIFF");
  }

  fs::path root_;
};

TEST_F(InstallTest, AMovedInstallationRunsFromAnyFolder) {
  const fs::path first = root_ / "first";
  const ShellRun install =
      run_in(root_, shell_quoted(IRV_CMAKE_COMMAND) + " --install " + shell_quoted(IRV_BINARY_DIR) +
                        " --prefix " + shell_quoted(first.string()));
  ASSERT_EQ(install.status, 0) << install.err;
  const fs::path moved = root_ / "moved";
  fs::rename(first, moved);

  EXPECT_TRUE(host::holds_demo_files(moved / "share/ironvalve"));
  expect_programs_run(moved / "bin", moved / "share/ironvalve");

  // The manual pages are those of the build; the README goes with them.
  for (const std::string program : {"ironvalve", "irvplay"}) {
    SCOPED_TRACE(program);
    const std::string page = read_file(moved / "share/man/man1" / (program + ".1"));
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(page, read_file(fs::path(IRV_BINARY_DIR) / "man" / (program + ".1")));
  }
  EXPECT_EQ(read_file(moved / "share/doc/ironvalve/README.md"),
            read_file(fs::path(IRV_SOURCE_DIR) / "README.md"));

  // The desktop entry names the program and the icon, which is there at every size.
  const std::string entry = read_file(moved / "share/applications/ironvalve.desktop");
  EXPECT_NE(entry.find("\nExec=ironvalve\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=ironvalve\n"), std::string::npos) << entry;
  for (const uint32_t size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    SCOPED_TRACE(name);
    const auto [width, height] =
        png_size(read_file(moved / "share/icons/hicolor" / name / "apps/ironvalve.png"));
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
  }

  // No installed file names the prefix it was installed into.
  for (const auto& file : fs::recursive_directory_iterator(moved)) {
    if (!file.is_regular_file()) continue;
    EXPECT_EQ(read_file(file.path()).find(first.string()), std::string::npos)
        << file.path() << " names " << first;
  }
}

TEST_F(InstallTest, TheDesktopEntryIsValid) {
  if (!have_tool("desktop-file-validate")) {
    GTEST_SKIP() << "desktop-file-validate not found (Debian: desktop-file-utils)";
  }
  const ShellRun check =
      run_in(root_, "desktop-file-validate " +
                        shell_quoted(std::string(IRV_SOURCE_DIR) + "/packaging/ironvalve.desktop"));
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "");
}

// The package is made into a folder of the test's own, never installed: extracted, its
// programs run from another folder.
TEST_F(InstallTest, TheDebianPackageNamesItsLibrariesAndRunsExtracted) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
    if (!have_tool(tool)) GTEST_SKIP() << tool << " not found: the package cannot be made";
  }
  const fs::path packages = root_ / "packages";
  const ShellRun cpack =
      run_in(root_, shell_quoted(IRV_CPACK_COMMAND) + " -G DEB --config " +
                        shell_quoted(std::string(IRV_BINARY_DIR) + "/CPackConfig.cmake") + " -B " +
                        shell_quoted(packages.string()));
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
  std::vector<fs::path> debs;
  for (const auto& file : fs::directory_iterator(packages)) {
    if (file.path().extension() == ".deb") debs.push_back(file.path());
  }
  ASSERT_EQ(debs.size(), 1u);
  const std::string deb = shell_quoted(debs.front().string());

  // Dependencies found from the programs' shared libraries; ffmpeg, which only videos
  // need, recommended.
  const ShellRun fields = run_in(root_, "dpkg-deb -f " + deb + " Depends Recommends");
  ASSERT_EQ(fields.status, 0) << fields.err;
  std::vector<std::string> libraries = {"libc6", "libstdc++6", "libpng16-16"};
#ifdef IRV_WINDOW
  libraries.push_back("libsdl2-2.0-0");
#endif
  EXPECT_EQ(fields.out.rfind("Depends: ", 0), 0u) << fields.out;
  for (const std::string& library : libraries) {
    EXPECT_NE(fields.out.find(library), std::string::npos) << library << " in " << fields.out;
  }
  EXPECT_NE(fields.out.find("Recommends: ffmpeg"), std::string::npos) << fields.out;

  const fs::path extracted = root_ / "extracted";
  const ShellRun unpack =
      run_in(root_, "dpkg-deb -x " + deb + " " + shell_quoted(extracted.string()));
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_TRUE(host::holds_demo_files(extracted / "usr/share/ironvalve"));
  for (const char* page : {"ironvalve.1", "irvplay.1"}) {
    EXPECT_TRUE(fs::is_regular_file(extracted / "usr/share/man/man1" / page)) << page;
  }
  EXPECT_TRUE(fs::is_regular_file(extracted / "usr/share/applications/ironvalve.desktop"));
  expect_programs_run(extracted / "usr/bin", extracted / "usr/share/ironvalve");
}

}  // namespace
