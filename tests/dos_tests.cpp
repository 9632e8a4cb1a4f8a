// DOS files (names, reads, seeks, failures, links, limits), text lines, and the DOS and
// real-time clocks.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "memory_probe.h"

namespace {

namespace fs = std::filesystem;

// A fresh data folder per test, inside a parent folder that holds one decoy file.
class DosTest : public MachineTest {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    parent_ =
        fs::temp_directory_path() / ("irv_dos_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(parent_);
    fs::create_directories(parent_ / "data");
    write_file(parent_ / "outside.dat", "secret");
    MachineTest::SetUp();
  }
  void TearDown() override {
    MachineTest::TearDown();
    fs::remove_all(parent_);
  }
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.data_dir = (parent_ / "data").string();
    return c;
  }
  static void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void add(const std::string& name, const std::string& bytes) const {
    write_file(parent_ / "data" / name, bytes);
  }
  // Every line of a text file, read as the program reads it.
  static std::vector<std::string> read_lines(const char* name, uint32_t max_length) {
    const pc::FileHandle h = pc::text_open_or_fail(name);
    std::vector<std::string> lines;
    while (!pc::text_eof(h) && lines.size() < 100)
      lines.push_back(pc::text_read_line(h, max_length));
    pc::dos_close(h);
    return lines;
  }

  fs::path parent_;
};

uint16_t end_code(auto&& action) {
  try {
    action();
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  }
  return 0;
}

TEST_F(DosTest, NamesMatchWithoutRegardToCaseInsideTheFolderOnly) {
  add("Greeting.S", "hello");
  for (const char* name : {"greeting.s", "GREETING.S", "Greeting.S"}) {
    SCOPED_TRACE(name);
    const pc::FileHandle h = pc::dos_open(name);
    ASSERT_NE(h, pc::kNoFile) << name;
    EXPECT_EQ(pc::dos_file_size(h), 5u);
    EXPECT_TRUE(pc::dos_close(h));
  }
  for (const char* name : {"../outside.dat", "..\\outside.dat", "data/greeting.s", "C:greeting.s",
                           "", ".", "..", "greeting"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(pc::dos_open(name), pc::kNoFile) << name;
  }
  add("song..mod", "two dots");  // a name, not a way up
  EXPECT_NE(pc::dos_open("song..mod"), pc::kNoFile);
}

TEST_F(DosTest, ReadSeekAndPosition) {
  add("data.bin", "0123456789");
  const pc::FileHandle h = pc::open_or_fail("DATA.BIN");
  std::array<char, 4> buf{};
  pc::read_or_fail(h, buf.data(), 4);
  EXPECT_EQ(std::string(buf.data(), 4), "0123");
  EXPECT_EQ(pc::dos_file_position(h), 4u);
  pc::seek_or_fail(h, 8);
  EXPECT_EQ(pc::dos_read(h, buf.data(), 4), 2u);  // only two bytes left
  EXPECT_EQ(std::string(buf.data(), 2), "89");
  EXPECT_TRUE(pc::dos_seek(h, 20));  // past the end: allowed, reads nothing
  EXPECT_EQ(pc::dos_read(h, buf.data(), 4), 0u);
  EXPECT_TRUE(pc::dos_close(h));
  EXPECT_FALSE(pc::dos_close(h));
  EXPECT_EQ(pc::dos_read(h, buf.data(), 1), 0u);
}

TEST_F(DosTest, FailuresEndTheProgramWithTheirCodes) {
  add("short.bin", "abc");
  EXPECT_EQ(end_code([] { pc::open_or_fail("missing.mod"); }), 2);
  pc::machine().reset(config());
  EXPECT_EQ(end_code([] { pc::text_open_or_fail("missing.s"); }), 2);
  pc::machine().reset(config());
  const pc::FileHandle h = pc::open_or_fail("short.bin");
  std::array<uint8_t, 8> buf{};
  EXPECT_EQ(end_code([&] { pc::read_or_fail(h, buf.data(), 4); }), 100);
}

TEST_F(DosTest, FileServicesChargeVirtualTime) {
  add("k.bin", std::string(1000, 'k'));
  const pc::time_ns t0 = pc::now_ns();
  const pc::FileHandle h = pc::open_or_fail("k.bin");
  EXPECT_EQ(pc::now_ns() - t0, pc::costs::kDosCall_ns);
  std::vector<uint8_t> buf(1000);
  const pc::time_ns t1 = pc::now_ns();
  pc::read_or_fail(h, buf.data(), 1000);
  EXPECT_EQ(pc::now_ns() - t1, pc::costs::kDosCall_ns + 1000 * pc::costs::kDosReadPerByte_ns);
}

TEST_F(DosTest, FifteenFilesMayBeOpenAtOnce) {
  add("a.bin", "a");
  std::vector<pc::FileHandle> handles;
  for (int i = 0; i < 15; ++i) handles.push_back(pc::dos_open("a.bin"));
  for (const pc::FileHandle h : handles) EXPECT_NE(h, pc::kNoFile);
  EXPECT_EQ(pc::dos_open("a.bin"), pc::kNoFile);
  pc::dos_close(handles[3]);
  EXPECT_NE(pc::dos_open("a.bin"), pc::kNoFile);
}

TEST_F(DosTest, SymbolicLinksOpenOnlyWhenTheyStayInsideTheFolder) {
  const fs::path data = parent_ / "data";
  add("real.s", "inside");
  fs::create_directories(data / "sub");
  write_file(data / "sub" / "deep.txt", "deeper");
  const struct {
    const char* name;
    fs::path target;
    bool opens;
  } cases[] = {
      {"relative.s", "real.s", true},
      {"absolute.s", data / "real.s", true},
      {"chain.s", "relative.s", true},
      {"deep.s", "sub/deep.txt", true},
      {"greeting.s", parent_ / "outside.dat", false},
      {"updown.s", "../data/../outside.dat", false},
      {"escape.s", "sub/../../outside.dat", false},
      {"passwd.s", "/etc/passwd", false},
      {"chain_out.s", "greeting.s", false},
      {"folder.s", "sub", false},
      {"dangling.s", "nowhere.s", false},
  };
  for (const auto& c : cases) fs::create_symlink(c.target, data / c.name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::FileHandle h = pc::dos_open(c.name);
    EXPECT_EQ(h != pc::kNoFile, c.opens);
    if (h != pc::kNoFile) {
      EXPECT_GE(pc::dos_file_size(h), 6u);
      pc::dos_close(h);
    }
  }
  // A link that leads out ends the program as a missing file does.
  EXPECT_EQ(end_code([] { pc::text_open_or_fail("greeting.s"); }), 2);
}

// Only the bytes asked for are read: a file of gigabytes (sparse, so it costs no disk)
// opens and reads in a few kilobytes of memory. DOS sizes are 32-bit, so a file of
// 4 GB or more shows its first 4 GB - 1 bytes.
TEST_F(DosTest, HugeFilesAreReadWhereAskedWithoutLoadingThem) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  const struct {
    const char* name;
    uint64_t host_size;
    uint32_t dos_size;
  } cases[] = {
      {"big.Irv", kGiB, static_cast<uint32_t>(kGiB)},
      {"huge.Irv", 6 * kGiB, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = parent_ / "data" / c.name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.host_size)), 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, c.dos_size - 4), 4);
    ::close(fd);

    const std::string name = c.name;
    const uint32_t dos_size = c.dos_size;
    const testutil::MemoryProbe probe = testutil::probe_memory(
        [&] {
          const pc::FileHandle h = pc::open_or_fail(name);
          if (pc::dos_file_size(h) != dos_size) throw std::runtime_error("wrong size");
          std::vector<uint8_t> pixels(64000, 0xEE);
          pc::read_or_fail(h, pixels.data(), 64000);
          if (std::string(pixels.begin(), pixels.begin() + 4) != "head" || pixels[63999] != 0) {
            throw std::runtime_error("wrong bytes at the start");
          }
          pc::seek_or_fail(h, dos_size - 6);
          std::array<char, 16> end{};
          if (pc::dos_read(h, end.data(), 16) != 6 ||
              std::string(end.data(), 6) != std::string("\0\0tail", 6)) {
            throw std::runtime_error("wrong bytes at the end");
          }
          pc::dos_close(h);
        },
        256u << 20);
    EXPECT_TRUE(probe.completed) << probe.failure;
    EXPECT_LT(probe.peak_growth_kb, 16 * 1024);
    fs::remove(path);
  }
}

TEST_F(DosTest, TextLinesEndAtCarriageReturnAndCtrlZ) {
  struct Case {
    std::string bytes;
    uint32_t max_length;
    std::vector<std::string> lines;
  };
  const std::string sixty(60, 'x');
  const std::string long_first(127, 'L');
  const Case cases[] = {
      {"one\r\ntwo\r\n", 50, {"one", "two"}},
      {"a\nb\rc", 50, {"a\nb", "c"}},  // a lone LF is a character
      {"no final cr", 50, {"no final cr"}},
      {"a\rb\x1A"
       "after\r",
       50,
       {"a", "b"}},  // Ctrl-Z ends the text
      {"\x1A"
       "x",
       50,
       {}},
      {"", 50, {}},
      {"\r\r\n\r", 50, {"", "", ""}},
      {sixty + "\r\nnext\r\n", 50, {sixty.substr(0, 50), "next"}},
      {long_first + "\r\n" + "second", 200, {long_first, "second"}},  // LF in the next buffer
      {"\n\r\n", 50, {"\n"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const std::string name = "t" + std::to_string(index++) + ".s";
    add(name, c.bytes);
    EXPECT_EQ(read_lines(name.c_str(), c.max_length), c.lines) << name;
  }
}

TEST_F(DosTest, ClockStartsAtTheFixedDateAndRunsOnVirtualTime) {
  const pc::DosDate date = pc::dos_get_date();
  EXPECT_EQ(date.year, 1996);
  EXPECT_EQ(date.month, 6);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.day_of_week, 6);  // a Saturday
  const pc::DosTime start = pc::dos_get_time();
  EXPECT_EQ(start.hour, 12);
  EXPECT_EQ(start.minute, 0);
  EXPECT_EQ(start.second, 0);

  for (int i = 0; i < 900; ++i) pc::charge_ns(100'000'000);  // 90 s
  const pc::RtcTime rtc = pc::rtc_read_time();
  EXPECT_EQ(rtc.hour, 0x12);
  EXPECT_EQ(rtc.minute, 0x01);
  EXPECT_EQ(rtc.second, 0x30);
  const pc::RtcDate rtc_date = pc::rtc_read_date();
  EXPECT_EQ(rtc_date.century, 0x19);
  EXPECT_EQ(rtc_date.year, 0x96);
  EXPECT_EQ(rtc_date.month, 0x06);
  EXPECT_EQ(rtc_date.day, 0x01);
  // The DOS clock counts the BIOS ticks of the same 90 s.
  const pc::DosTime now = pc::dos_get_time();
  const int hundredths = ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  EXPECT_NEAR(hundredths, (12 * 3600 + 90) * 100, 6);
}

TEST_F(DosTest, SetTimeReadsBackAndMidnightMovesTheDate) {
  ASSERT_TRUE(pc::dos_set_date(1999, 12, 31));
  ASSERT_TRUE(pc::dos_set_time(23, 59, 59, 0));
  const pc::DosTime set = pc::dos_get_time();
  EXPECT_EQ(set.hour, 23);
  EXPECT_EQ(set.minute, 59);
  EXPECT_EQ(set.second, 59);
  EXPECT_EQ(set.hundredths, 0);
  for (int i = 0; i < 20; ++i) pc::charge_ns(100'000'000);  // 2 s
  const pc::DosDate date = pc::dos_get_date();
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.day_of_week, 6);
  const pc::DosTime t = pc::dos_get_time();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
}

TEST_F(DosTest, InvalidDatesAndTimesAreRefused) {
  struct DateCase {
    uint16_t year;
    uint8_t month, day;
    bool ok;
  };
  const DateCase dates[] = {{1980, 1, 1, true},   {2099, 12, 31, true}, {1979, 12, 31, false},
                            {2100, 1, 1, false},  {1996, 2, 29, true},  {1997, 2, 29, false},
                            {1996, 4, 31, false}, {1996, 13, 1, false}, {1996, 1, 0, false}};
  for (const DateCase& d : dates) {
    SCOPED_TRACE(testing::Message() << d.year << "-" << int(d.month) << "-" << int(d.day));
    EXPECT_EQ(pc::dos_set_date(d.year, d.month, d.day), d.ok)
        << d.year << "-" << int(d.month) << "-" << int(d.day);
  }
  struct TimeCase {
    uint8_t h, m, s, hs;
    bool ok;
  };
  const TimeCase times[] = {{23, 59, 59, 99, true}, {24, 0, 0, 0, false},  {0, 60, 0, 0, false},
                            {0, 0, 60, 0, false},   {0, 0, 0, 100, false}, {0, 0, 0, 0, true}};
  for (const TimeCase& t : times) {
    SCOPED_TRACE(testing::Message()
                 << int(t.h) << ":" << int(t.m) << ":" << int(t.s) << "." << int(t.hs));
    EXPECT_EQ(pc::dos_set_time(t.h, t.m, t.s, t.hs), t.ok);
  }
  // A refused date leaves the last one set.
  const pc::DosDate d = pc::dos_get_date();
  EXPECT_EQ(d.year, 1996);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
}

class HostClockTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.fixed_clock = false;
    c.start_year = 2024;
    c.start_month = 2;
    c.start_day = 29;
    c.start_hour = 23;
    c.start_minute = 59;
    c.start_second = 30;
    return c;
  }
};

TEST_F(HostClockTest, RealTimeClockStartsAtTheHostTime) {
  const pc::DosDate d = pc::dos_get_date();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  for (int i = 0; i < 400; ++i) pc::charge_ns(100'000'000);  // 40 s: past midnight
  const pc::RtcDate r = pc::rtc_read_date();
  EXPECT_EQ(r.century, 0x20);
  EXPECT_EQ(r.year, 0x24);
  EXPECT_EQ(r.month, 0x03);
  EXPECT_EQ(r.day, 0x01);
  const pc::RtcTime t = pc::rtc_read_time();
  EXPECT_EQ(t.hour, 0x00);
  EXPECT_EQ(t.minute, 0x00);
  EXPECT_EQ(t.second, 0x10);
}

}  // namespace
