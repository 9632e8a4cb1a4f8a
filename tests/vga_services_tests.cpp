// The VGA services: mode switches, the DAC, retrace waits, pixels, buffers, palette blocks and
// fades.
#include <array>
#include <vector>

#include "demo_fixture.h"
#include "machine_fixture.h"
#include "vga/vga_services.h"

namespace {

// The fixture enters graphics mode before each test and logs every port access.
class VgaServicesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    vga::SetGraphicsMode();
  }
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.port_log = true;
    return c;
  }
};

// The DAC dump has three six-bit components per entry, so entry `index` starts at index*3.
std::array<uint8_t, 3> Dac(uint8_t index) {
  const auto dac = pc::dac_contents();
  return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

TEST_F(VgaServicesTest, ModeSwitchesGoThroughTheBios) {
  EXPECT_EQ(pc::bios_video_mode(), 0x13);
  vga::SetTextMode();
  EXPECT_EQ(pc::bios_video_mode(), 0x03);
  EXPECT_EQ(pc::text_columns(), 80);
}

TEST_F(VgaServicesTest, DacEntriesUseIndexThenDataPortsAndKeepSixBits) {
  pc::machine().port_log().clear();
  // Only the low six bits of each component are stored: 70 & 63 = 6, 64 & 63 = 0, and 63 stays 63.
  // The read-back goes through read index 0x3C7, followed by three data reads.
  vga::SetDacEntry(200, 70, 63, 64);
  uint8_t red = 0, green = 0, blue = 0;
  vga::GetDacEntry(200, red, green, blue);

  const std::vector<std::tuple<uint16_t, bool, uint8_t>> expected = {
      {0x3C8, true, 200}, {0x3C9, true, 70}, {0x3C9, true, 63},  {0x3C9, true, 64},
      {0x3C7, true, 200}, {0x3C9, false, 6}, {0x3C9, false, 63}, {0x3C9, false, 0}};
  const auto& log = pc::machine().port_log();
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].port, std::get<0>(expected[i])) << i;
    EXPECT_EQ(log[i].write, std::get<1>(expected[i])) << i;
    EXPECT_EQ(log[i].value, std::get<2>(expected[i])) << i;
  }
  EXPECT_EQ((std::array<uint8_t, 3>{red, green, blue}), (std::array<uint8_t, 3>{6, 63, 0}));
}

TEST_F(VgaServicesTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  vga::WaitRetrace();
  pc::charge_ns(10'000);  // part-way through the retrace
  ASSERT_TRUE(pc::in_retrace());
  const uint64_t frame = pc::frames_begun();
  pc::machine().port_log().clear();

  // Because the call starts inside a retrace, it must first see the bit clear and then set again.
  // That makes exactly one more frame begin.
  vga::WaitRetrace();  // called during a retrace: waits for the next one
  EXPECT_EQ(pc::frames_begun(), frame + 1);
  EXPECT_TRUE(pc::in_retrace());
  // `frame` counts the frames begun before the call, so this is the start time of the retrace just
  // entered. Landing within 5 us of it shows WaitRetrace returned at the edge.
  const int64_t start_ns = static_cast<int64_t>(frame) * 1'000'000'000'000 / pc::kRefreshMilliHz;
  EXPECT_LT(pc::now_ns() - start_ns, 5'000);

  // Only status reads: first with the bit set, then clear, ending on the first set.
  const auto& log = pc::machine().port_log();
  ASSERT_GE(log.size(), 3u);
  size_t i = 0;
  while (i < log.size() && (log[i].value & 0x08) != 0) ++i;
  EXPECT_GT(i, 0u);
  while (i < log.size() && (log[i].value & 0x08) == 0) ++i;
  EXPECT_EQ(i, log.size() - 1);
  for (const auto& access : log) {
    EXPECT_EQ(access.port, 0x3DA);
    EXPECT_FALSE(access.write);
  }
}

TEST_F(VgaServicesTest, PixelOffsetsWrapAtSixtyFourKilobytes) {
  struct Case {
    uint16_t x, y;
    uint16_t offset;
  };
  // Offsets are y*320 + x modulo 65536. (330, 10) gives 3530, which is row 11, column 10. (0, 210)
  // gives 67200 − 65536 = 1664, shown at (64, 5). (0, 204) gives 65280, which is past the
  // displayed 64000 bytes. (65535, 1) gives 65855 − 65536 = 319.
  const Case cases[] = {
      {0, 0, 0},       {319, 199, 63999}, {330, 10, 3530},  // shown at (10, 11)
      {0, 210, 1664},                                       // 67200 - 65536: shown at (64, 5)
      {0, 204, 65280},                                      // the undisplayed tail of the window
      {65535, 1, 319},                                      // x wraps too
  };
  uint8_t colour = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    vga::PutPixel(c.x, c.y, colour);
    EXPECT_EQ(pc::vram_read(c.offset), colour) << c.x << "," << c.y;
    EXPECT_EQ(vga::GetPixel(c.x, c.y), colour) << c.x << "," << c.y;
    ++colour;
  }
}

TEST_F(VgaServicesTest, GetPixelSumReadsTheSumOfTheCoordinatesPlusOneRow) {
  // GetPixelSum(5, 7) reads (5 + 7) + 320 = 332. The 11 placed at the ordinary y*320 + x + 320
  // address must not be read, and swapping the arguments must give the same result.
  pc::vram_write(332, 77);                // (12, 1)
  pc::vram_write(7 * 320 + 5 + 320, 11);  // where (5, 8) would be
  EXPECT_EQ(vga::GetPixelSum(5, 7), 77);
  EXPECT_EQ(vga::GetPixelSum(7, 5), 77);
}

TEST_F(VgaServicesTest, BufferPixelsWrapAndDropTheUndisplayedTail) {
  vga::ScreenBuffer buffer = vga::AllocScreenBuffer();
  const vga::Target target{buffer};
  vga::FillScreen(9, target);
  // In a buffer, wrapped offsets below 64000 still land, but 65280 is dropped and reads back 0.
  // GetPixelSum(5, 7) reaches offset 332, which holds only the fill value 9.
  vga::PutPixel(0, 210, 42, target);  // wraps to offset 1664
  vga::PutPixel(0, 204, 43, target);  // offset 65280: outside the buffer, dropped
  vga::PutPixel(319, 199, 44, target);
  EXPECT_EQ(buffer[1664], 42);
  EXPECT_EQ(buffer[63999], 44);
  EXPECT_EQ(vga::GetPixel(64, 5, target), 42);
  EXPECT_EQ(vga::GetPixel(0, 204, target), 0);
  EXPECT_EQ(vga::GetPixelSum(5, 7, target), 9);
  EXPECT_EQ(pc::vram_read(1664), 0);  // the screen is untouched
  vga::FreeScreenBuffer(buffer);
}

TEST_F(VgaServicesTest, BuffersFillAndCopyToTheScreen) {
  const uint32_t free_before = pc::heap_mem_avail();
  vga::ScreenBuffer a = vga::AllocScreenBuffer();
  vga::ScreenBuffer b = vga::AllocScreenBuffer();
  // Two live buffers must differ. Getting heap_mem_avail back afterwards shows that both frees
  // returned all their memory.
  EXPECT_NE(a, b);
  vga::FillScreen(5, vga::Target{a});
  a[123] = 6;
  vga::FillScreen(7);  // the screen
  EXPECT_EQ(pc::vram_read(63999), 7);
  const uint64_t frame = pc::frames_begun();
  vga::CopyBufferToScreen(a);
  // At most one frame may begin during the copy, because it waits for no retrace.
  EXPECT_LE(pc::frames_begun(), frame + 1);  // no retrace wait: one block move
  EXPECT_EQ(pc::vram_read(0), 5);
  EXPECT_EQ(pc::vram_read(123), 6);
  EXPECT_EQ(pc::vram_read(63999), 5);
  vga::FreeScreenBuffer(b);
  vga::FreeScreenBuffer(a);
  EXPECT_EQ(pc::heap_mem_avail(), free_before);
}

class SmallHeapTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    // A 100 KB heap leaves room for the first screen buffer but not the second. The failed
    // allocation must end the program with code 203.
    c.heap_kb = 100;
    return c;
  }
};

TEST_F(SmallHeapTest, ExhaustedHeapEndsTheProgramWithError203) {
  const uint16_t code = demo_test::RunToEnd([] {
    vga::AllocScreenBuffer();
    vga::AllocScreenBuffer();
  });
  EXPECT_EQ(code, 203);
}

TEST_F(VgaServicesTest, SetPaletteBlockLoadsAllEntriesAfterTwoRetraces) {
  std::vector<uint8_t> palette = demo_test::PaletteBytes(3);
  // 70 keeps only 6, as DAC entry 0 below shows. Every other byte must arrive unchanged.
  palette[0] = 70;  // keeps its low six bits
  const uint64_t frame = pc::frames_begun();
  vga::SetPaletteBlock(palette.data());
  EXPECT_EQ(pc::frames_begun(), frame + 2);
  const auto dac = pc::dac_contents();
  EXPECT_EQ(dac[0], 6);
  for (size_t i = 1; i < 768; ++i) ASSERT_EQ(dac[i], palette[i]) << i;
}

// Records DAC entries at the start of every retrace.
class DacRecorder : public pc::HostLink {
 public:
  // The recorder hooks itself into the machine for its own lifetime. The destructor unhooks it, so
  // the machine never calls a destroyed recorder.
  explicit DacRecorder(uint8_t index) : index_(index) { pc::machine().set_host(this); }
  ~DacRecorder() override { pc::machine().set_host(nullptr); }
  void on_retrace(uint64_t) override { seen.push_back(Dac(index_)); }
  std::vector<std::array<uint8_t, 3>> seen;

 private:
  uint8_t index_;
};

TEST_F(VgaServicesTest, FadeToBlackDarkensEverythingButTheBackground) {
  std::vector<uint8_t> palette(768, 63);
  vga::SetPaletteBlock(palette.data());
  // Entry 5 starts darker than the rest, yet still ends at black after the 64 retraces.
  vga::SetDacEntry(5, 1, 40, 0);
  const uint64_t frame = pc::frames_begun();
  vga::FadeToBlack();
  EXPECT_EQ(pc::frames_begun(), frame + 64);
  EXPECT_EQ(Dac(0), (std::array<uint8_t, 3>{63, 63, 63}));  // white background stays
  for (int i = 1; i < 256; ++i) {
    ASSERT_EQ(Dac(static_cast<uint8_t>(i)), (std::array<uint8_t, 3>{0, 0, 0})) << i;
  }
}

TEST_F(VgaServicesTest, FadeToBlackStepsOnePerRetrace) {
  vga::SetDacEntry(9, 63, 10, 0);
  DacRecorder recorder(9);
  vga::FadeToBlack();
  // Retrace k (from 1) shows the palette after k - 1 steps.
  ASSERT_GE(recorder.seen.size(), 64u);
  EXPECT_EQ(recorder.seen[0], (std::array<uint8_t, 3>{63, 10, 0}));
  EXPECT_EQ(recorder.seen[1], (std::array<uint8_t, 3>{62, 9, 0}));
  EXPECT_EQ(recorder.seen[11], (std::array<uint8_t, 3>{52, 0, 0}));
  EXPECT_EQ(recorder.seen[62], (std::array<uint8_t, 3>{1, 0, 0}));
  EXPECT_EQ(recorder.seen[63], (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(VgaServicesTest, FastFadeReachesBlackInThirteenStepsAndNeverWraps) {
  vga::SetDacEntry(1, 3, 0, 63);
  DacRecorder recorder(1);
  const uint64_t frame = pc::frames_begun();
  vga::FadeToBlackFast();
  EXPECT_EQ(pc::frames_begun(), frame + 64);
  ASSERT_GE(recorder.seen.size(), 64u);
  // Each step subtracts 5 and clamps at 0. Red 3 drops straight to 0 rather than wrapping, and
  // blue goes 63, 58, and so on, down to 3 after 12 steps and 0 after 13. The fade still lasts 64
  // retraces.
  EXPECT_EQ(recorder.seen[1], (std::array<uint8_t, 3>{0, 0, 58}));
  EXPECT_EQ(recorder.seen[12], (std::array<uint8_t, 3>{0, 0, 3}));  // after 12 steps
  EXPECT_EQ(recorder.seen[13], (std::array<uint8_t, 3>{0, 0, 0}));  // after 13
  for (size_t k = 13; k < recorder.seen.size(); ++k) {
    EXPECT_EQ(recorder.seen[k], (std::array<uint8_t, 3>{0, 0, 0})) << k;
  }
  EXPECT_EQ(Dac(1), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(VgaServicesTest, FadesNeverTouchEntryZero) {
  vga::SetDacEntry(0, 10, 20, 30);
  pc::machine().port_log().clear();
  vga::FadeToBlackFast();
  // No write to the DAC read or write index ever selects entry 0, so its colour is never read or
  // changed.
  for (const auto& access : pc::machine().port_log()) {
    if (access.write && (access.port == 0x3C7 || access.port == 0x3C8)) {
      ASSERT_NE(access.value, 0);
    }
  }
  EXPECT_EQ(Dac(0), (std::array<uint8_t, 3>{10, 20, 30}));
}

}  // namespace
