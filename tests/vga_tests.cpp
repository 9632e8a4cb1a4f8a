// The VGA card: the DAC, chained and unchained memory, the retrace, the register files, text
// rendering and the picture stamp.
#include <array>
#include <vector>

#include "machine_fixture.h"
#include "platform/fonts.h"

namespace {

using VgaTest = MachineTest;

int64_t retrace_start(int64_t frame) {
  return frame * 1'000'000'000'000 / 70086;
}

// Lets time pass up to t exactly: no interrupt handler can stretch the charge.
void run_until(int64_t t) {
  pc::cli();
  pc::charge_ns(t - pc::now_ns());
}

void set_unchained_mode() {
  pc::bios_set_mode(0x13);
  pc::outpw(pc::kSeqIndex, 0x0604);
  pc::outpw(pc::kSeqIndex, 0x0F02);
  pc::vram_fill(0, 0, 65536);
  pc::outpw(pc::kCrtcIndex, 0x0014);
  pc::outpw(pc::kCrtcIndex, 0xE317);
}

// Every DAC entry a different colour, so a rendered pixel names its byte value.
void load_distinct_dac() {
  pc::outp(pc::kDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    pc::outp(pc::kDacData, static_cast<uint8_t>(i & 63));
    pc::outp(pc::kDacData, static_cast<uint8_t>(i >> 6));
    pc::outp(pc::kDacData, 0);
  }
}

// A 6-bit DAC component as the picture's 8 bits.
uint8_t expand(int v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

std::array<uint8_t, 3> rgb_of_index(int i) {
  return {expand(i & 63), expand(i >> 6), 0};
}

std::array<uint8_t, 3> pixel(const pc::Frame& f, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * f.width + x) * 3;
  return {f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]};
}

TEST_F(VgaTest, DacKeepsLowSixBitsAndStepsIndexAfterEachTriple) {
  pc::outp(pc::kDacWriteIndex, 5);
  for (const uint8_t v : {70, 1, 2, 3, 0xFF, 64}) pc::outp(pc::kDacData, v);
  EXPECT_EQ(pc::inp(pc::kDacWriteIndex), 7);
  const auto dac = pc::dac_contents();
  EXPECT_EQ((std::vector<uint8_t>(dac.begin() + 15, dac.begin() + 21)),
            (std::vector<uint8_t>{6, 1, 2, 3, 63, 0}));

  pc::outp(pc::kDacReadIndex, 5);
  std::vector<uint8_t> read;
  for (int i = 0; i < 6; ++i) read.push_back(pc::inp(pc::kDacData));
  EXPECT_EQ(read, (std::vector<uint8_t>{6, 1, 2, 3, 63, 0}));
  // The index wraps from 255 to 0.
  pc::outp(pc::kDacWriteIndex, 255);
  for (const uint8_t v : {1, 2, 3, 4}) pc::outp(pc::kDacData, v);
  EXPECT_EQ(pc::dac_contents()[765], 1);
  EXPECT_EQ(pc::dac_contents()[0], 4);
}

TEST_F(VgaTest, ChainedWindowIsLinearAndWrapsAt64K) {
  pc::bios_set_mode(0x13);
  const uint8_t data[] = {11, 22, 33, 44};
  int64_t before = pc::now_ns();
  pc::vram_write_block(65534, data, 4);
  EXPECT_GE(pc::now_ns() - before, 4 * pc::costs::kVramBlockPerByte_ns);
  EXPECT_EQ(pc::vram_read(65534), 11);
  EXPECT_EQ(pc::vram_read(65535), 22);
  EXPECT_EQ(pc::vram_read(0), 33);
  EXPECT_EQ(pc::vram_read(1), 44);
  before = pc::now_ns();
  pc::vram_write(static_cast<uint16_t>(210 * 320), 99);  // PutPixel(0, 210)
  EXPECT_GE(pc::now_ns() - before, pc::costs::kVramAccess_ns);

  load_distinct_dac();
  pc::Frame f;
  pc::render_frame(f);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(pixel(f, 0, 0), rgb_of_index(33));
  EXPECT_EQ(pixel(f, 1, 0), rgb_of_index(44));
  EXPECT_EQ(pixel(f, 64, 5), rgb_of_index(99));
  EXPECT_EQ(pixel(f, 63, 5), rgb_of_index(0));
}

TEST_F(VgaTest, ChainedBlocksLongerThanTheWindowLeaveTheirLastBytes) {
  pc::bios_set_mode(0x13);
  // 65540 bytes from offset 10: the last four wrap round onto the first four.
  std::vector<uint8_t> data(65540);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  pc::vram_write_block(10, data.data(), static_cast<uint32_t>(data.size()));
  for (const uint32_t i : {0u, 1u, 65525u, 65526u, 65535u, 65536u, 65539u}) {
    SCOPED_TRACE(i);
    const uint16_t at = static_cast<uint16_t>(10 + i);
    const size_t last = i + 65536 < data.size() ? i + 65536 : i;
    EXPECT_EQ(pc::plane_byte(at & 3, at >> 2), data[last]);
  }
  // A fill wraps the same way, and only the planes the map mask enables take it.
  pc::vram_fill(65530, 0xA5, 12);
  EXPECT_EQ(pc::vram_read(65529), data[65519]);
  for (const uint16_t at : {65530, 65535, 0, 5}) {
    SCOPED_TRACE(testing::Message() << "offset " << at);
    EXPECT_EQ(pc::vram_read(at), 0xA5);
  }
  EXPECT_EQ(pc::vram_read(6), data[65532]);
  pc::outpw(pc::kSeqIndex, 0x0502);  // planes 0 and 2
  pc::vram_fill(100, 0x11, 4);
  for (const uint16_t at : {100, 102}) {
    SCOPED_TRACE(testing::Message() << "offset " << at);
    EXPECT_EQ(pc::vram_read(at), 0x11);
  }
  for (const uint16_t at : {101, 103}) {
    SCOPED_TRACE(testing::Message() << "offset " << at);
    EXPECT_EQ(pc::vram_read(at), data[at - 10]);
  }
}

TEST_F(VgaTest, UnchainedWritesFollowMapMaskAndReadsFollowReadMap) {
  set_unchained_mode();
  // PutPixelPlanar(5, 1, 7): plane 1 only, byte 81.
  pc::outpw(pc::kSeqIndex, 0x0202);
  pc::vram_write(81, 7);
  EXPECT_EQ(pc::plane_byte(1, 81), 7);
  for (const int plane : {0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "plane " << plane);
    EXPECT_EQ(pc::plane_byte(plane, 81), 0);
  }
  // Two planes at once; a block wraps from the end of each plane to its start.
  pc::outpw(pc::kSeqIndex, 0x0902);
  const uint8_t data[] = {1, 2, 3, 4};
  pc::vram_write_block(65534, data, 4);
  for (const int plane : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "plane " << plane);
    EXPECT_EQ(pc::plane_byte(plane, 65535), 2);
    EXPECT_EQ(pc::plane_byte(plane, 1), 4);
  }
  EXPECT_EQ(pc::plane_byte(1, 0), 0);
  // Reads come from the plane the graphics controller's read map selects.
  pc::outpw(0x3CE, 0x0104);
  EXPECT_EQ(pc::vram_read(81), 7);
  pc::outpw(0x3CE, 0x0004);
  EXPECT_EQ(pc::vram_read(81), 0);
  EXPECT_EQ(pc::vram_read(1), 4);
}

TEST_F(VgaTest, AnUnchainedWriteChangesExactlyTheMaskedPlanes) {
  set_unchained_mode();
  for (uint8_t mask = 0; mask < 16; ++mask) {
    SCOPED_TRACE(testing::Message() << "map mask " << int{mask});
    const auto at = static_cast<uint16_t>(500 + 2 * mask);
    // A different byte in each plane first, then one write through the mask.
    for (uint8_t plane = 0; plane < 4; ++plane) {
      pc::outpw(pc::kSeqIndex, static_cast<uint16_t>(((1u << plane) << 8) | 0x02));
      pc::vram_write(at, static_cast<uint8_t>(0x10 + plane));
    }
    // The mask's high bits reach no plane.
    pc::outpw(pc::kSeqIndex, static_cast<uint16_t>(((0xF0u | mask) << 8) | 0x02));
    pc::vram_write(at, 0xA5);
    for (int plane = 0; plane < 4; ++plane) {
      SCOPED_TRACE(testing::Message() << "plane " << plane);
      const bool reached = (mask & (1 << plane)) != 0;
      EXPECT_EQ(pc::plane_byte(plane, at), reached ? 0xA5 : 0x10 + plane);
    }
    // The addresses on either side are untouched.
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(pc::plane_byte(plane, static_cast<uint16_t>(at - 1)), 0);
      EXPECT_EQ(pc::plane_byte(plane, static_cast<uint16_t>(at + 1)), 0);
    }
  }
}

TEST_F(VgaTest, UnchainedScanOutWrapsAtTheEndOfTheWindow) {
  set_unchained_mode();
  load_distinct_dac();
  // Virtual picture: pixel (x, y) = (7x + 13y) mod 256, 819.2 rows of 320.
  const auto virtual_pixel = [](int x, int y) { return (7 * x + 13 * y) & 0xFF; };
  std::vector<uint8_t> plane(65536);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t o = 0; o < 65536; ++o) {
      plane[o] = static_cast<uint8_t>(virtual_pixel(4 * static_cast<int>(o % 80) + p, o / 80));
    }
    pc::outpw(pc::kSeqIndex, static_cast<uint16_t>(((1 << p) << 8) | 0x02));
    pc::vram_write_block(0, plane.data(), 65536);
  }
  pc::outpw(pc::kCrtcIndex, static_cast<uint16_t>((64000 / 256) * 256 + 0x0C));
  pc::outpw(pc::kCrtcIndex, static_cast<uint16_t>((64000 % 256) * 256 + 0x0D));
  EXPECT_EQ(pc::display_start(), 64000);
  pc::Frame f;
  pc::render_frame(f);
  for (int x = 0; x < 320; x += 3) {
    for (int row = 0; row < 19; ++row) {
      ASSERT_EQ(pixel(f, x, row), rgb_of_index(virtual_pixel(x, 800 + row))) << x << "," << row;
    }
    // Row 19: the last 16 bytes of the window, then the first 64 bytes of memory.
    const int expect19 = x < 64 ? virtual_pixel(x, 819) : virtual_pixel(x - 64, 0);
    ASSERT_EQ(pixel(f, x, 19), rgb_of_index(expect19)) << x;
    // Later rows start 16 bytes before a virtual row: shifted 64 pixels right.
    for (int row = 20; row < 200; row += 7) {
      const int v = row - 20;
      const int expect = x < 64 ? virtual_pixel(x + 256, v) : virtual_pixel(x - 64, v + 1);
      ASSERT_EQ(pixel(f, x, row), rgb_of_index(expect)) << x << "," << row;
    }
  }
}

TEST_F(VgaTest, RetraceBitIsSetFor64MicrosecondsFromEachFrameStart) {
  for (const int64_t frame : {1, 2, 70, 1000}) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const int64_t start = retrace_start(frame);
    const struct {
      int64_t t;
      bool in_retrace;
    } probes[] = {{start - 1, false},
                  {start, true},
                  {start + pc::kRetraceLength_ns - 1, true},
                  {start + pc::kRetraceLength_ns, false}};
    for (const auto& probe : probes) {
      SCOPED_TRACE(testing::Message() << (probe.t - start) << " ns from the retrace's start");
      run_until(probe.t);
      EXPECT_EQ(pc::in_retrace(), probe.in_retrace) << frame << " @" << probe.t - start;
      EXPECT_EQ(pc::frames_begun(), static_cast<uint64_t>(probe.t >= start ? frame + 1 : frame));
    }
    // Through the port: the access itself takes 1 us, then the bit is sampled.
    run_until(start - pc::costs::kPortAccess_ns);
    EXPECT_EQ(pc::inp(pc::kInputStatus1) & pc::kRetraceBit, pc::kRetraceBit);
  }
}

TEST_F(VgaTest, PollingFromInsideARetraceReturnsAtTheNextStart) {
  // Interrupts stay on: the BIOS tick runs while the loop waits.
  pc::charge_ns(retrace_start(3) + 10'000 - pc::now_ns());
  ASSERT_TRUE(pc::in_retrace());
  int polls = 0;
  while (pc::inp(pc::kInputStatus1) & pc::kRetraceBit) ++polls;
  while (!(pc::inp(pc::kInputStatus1) & pc::kRetraceBit)) ++polls;
  // The poll that sees the bit come on is the first one after the edge.
  EXPECT_GE(pc::now_ns(), retrace_start(4));
  EXPECT_LE(pc::now_ns(), retrace_start(4) + 2 * pc::costs::kPortAccess_ns);
  EXPECT_LT(polls, 20);  // the idle wait skipped ahead instead of polling every microsecond
}

TEST_F(VgaTest, HostHearsOfEachRetraceAtItsStart) {
  struct Recorder : pc::HostLink {
    std::vector<uint64_t> frames;
    std::vector<int64_t> times;
    void on_retrace(uint64_t index) override {
      frames.push_back(index);
      times.push_back(pc::now_ns());
    }
  } host;
  pc::machine().set_host(&host);
  const uint64_t first = pc::frames_begun();
  run_until(retrace_start(static_cast<int64_t>(first) + 3) + 1000);
  ASSERT_EQ(host.frames.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(host.frames[i], first + i);
    EXPECT_EQ(host.times[i], retrace_start(static_cast<int64_t>(first + i)));
  }
}

// The sequencer, graphics controller and CRTC: an index port, then the data port after
// it reaching the register the index selects. An index past the last register reads
// back as written, its data reads 0xFF and a write there lands nowhere.
TEST_F(VgaTest, IndexedRegisterFilesReadBackAndIgnoreIndexesPastTheirEnd) {
  constexpr uint16_t kGcIndex = 0x3CE;
  const struct {
    const char* name;
    uint16_t index_port;
    uint8_t count;
  } units[] = {
      {"sequencer", pc::kSeqIndex, 5}, {"graphics", kGcIndex, 9}, {"crtc", pc::kCrtcIndex, 0x19}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.name);
    const uint16_t data_port = static_cast<uint16_t>(u.index_port + 1);
    const auto value_of = [](uint8_t i) { return static_cast<uint8_t>(0xA0 + i); };
    for (uint8_t i = 0; i < u.count; ++i) {
      pc::outp(u.index_port, i);
      pc::outp(data_port, value_of(i));
    }
    for (const uint8_t past : {u.count, uint8_t{0xFF}}) {
      SCOPED_TRACE(testing::Message() << "index " << int(past));
      pc::outp(u.index_port, past);
      EXPECT_EQ(pc::inp(u.index_port), past);
      pc::outp(data_port, 0x5A);
      EXPECT_EQ(pc::inp(data_port), 0xFF);
    }
    for (uint8_t i = 0; i < u.count; ++i) {
      pc::outp(u.index_port, i);
      EXPECT_EQ(pc::inp(u.index_port), i);
      EXPECT_EQ(pc::inp(data_port), value_of(i)) << int{i};
    }
  }
}

TEST_F(VgaTest, AttributeFlipFlopResetsOnStatusRead) {
  pc::bios_set_mode(0x03);
  pc::inp(pc::kInputStatus1);
  pc::outp(pc::kAttrIndex, 0x01);  // index: palette register 1
  pc::inp(pc::kInputStatus1);      // back to expecting an index
  pc::outp(pc::kAttrIndex, 0x02);  // index: palette register 2
  pc::outp(pc::kAttrIndex, 0x3F);  // data
  pc::outp(pc::kAttrIndex, 0x20);
  EXPECT_EQ(pc::text_colour_rgb(2), (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(pc::text_colour_rgb(1), (std::array<uint8_t, 3>{0, 0, 42}));
}

// Text cells are 9x16 from the 8x16 font; the 9th column repeats the 8th only for the
// line-drawing characters.
TEST_F(VgaTest, TextCellsRenderFromTheFontWithTheirAttribute) {
  pc::bios_set_mode(0x03);
  pc::bios_set_cursor(24, 79);
  struct Case {
    uint8_t ch;
    bool ninth_repeats;
  };
  for (const Case c : {Case{'A', false}, Case{0xC4, true}, Case{0xB3, false}}) {
    SCOPED_TRACE(testing::Message() << "character " << std::hex << int(c.ch));
    pc::text_vram_write(2 * (80 + 2), c.ch);
    pc::text_vram_write(2 * (80 + 2) + 1, 0x1E);  // yellow on blue
    pc::Frame f;
    pc::render_frame(f);
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    const std::array<uint8_t, 3> yellow{255, 255, 85};
    const std::array<uint8_t, 3> blue{0, 0, 170};
    for (int line = 0; line < 16; ++line) {
      const uint8_t bits = pc::fonts::kFont8x16[c.ch * 16 + line];
      for (int x = 0; x < 9; ++x) {
        const bool on = x < 8 ? (bits & (0x80 >> x)) : (c.ninth_repeats && (bits & 1));
        ASSERT_EQ(pixel(f, 18 + x, 16 + line), on ? yellow : blue) << int(c.ch) << " " << x;
      }
    }
  }
  EXPECT_EQ(pc::text_char(2, 1), 0xB3);
  EXPECT_EQ(pc::text_attr(2, 1), 0x1E);
}

// Every pixel of a full screen of mixed characters and colours, each cell beside
// different neighbours: a cell's pixels never spill into the next cell or line.
TEST_F(VgaTest, AFullTextScreenHasEveryCellsPixelsAndNoOthers) {
  pc::bios_set_mode(0x03);
  pc::bios_set_cursor(25, 0);  // off the screen
  for (int cell = 0; cell < 80 * 25; ++cell) {
    pc::text_vram_write(static_cast<uint16_t>(2 * cell), static_cast<uint8_t>(cell * 7));
    // Blinking attributes too: at frame 0 their characters are shown.
    pc::text_vram_write(static_cast<uint16_t>(2 * cell + 1), static_cast<uint8_t>(cell * 13 + 5));
  }
  const auto colour = [](int index) {
    const std::array<uint8_t, 3> six = pc::text_colour_rgb(static_cast<uint8_t>(index));
    return std::array<uint8_t, 3>{expand(six[0]), expand(six[1]), expand(six[2])};
  };
  pc::Frame f;
  pc::render_frame(f);
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  for (int cell = 0; cell < 80 * 25; ++cell) {
    const auto ch = static_cast<uint8_t>(cell * 7);
    const auto attribute = static_cast<uint8_t>(cell * 13 + 5);
    const auto fg = colour(attribute & 0x0F);
    const auto bg = colour((attribute >> 4) & 0x07);
    const bool wide = ch >= 0xC0 && ch <= 0xDF;
    for (int line = 0; line < 16; ++line) {
      const uint8_t bits = pc::fonts::kFont8x16[ch * 16 + line];
      for (int x = 0; x < 9; ++x) {
        const bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : wide && (bits & 1) != 0;
        ASSERT_EQ(pixel(f, cell % 80 * 9 + x, cell / 80 * 16 + line), on ? fg : bg)
            << "cell " << cell << " line " << line << " pixel " << x;
      }
    }
  }
}

TEST_F(VgaTest, BlinkingTextAndCursorFollowTheFrameCount) {
  pc::bios_set_mode(0x01);
  pc::text_vram_write(0, 0xDB);  // full block
  pc::text_vram_write(1, 0x8F);  // blinking white on black
  pc::bios_set_cursor(0, 5);
  struct Case {
    int frame;
    bool block_shown;
    bool cursor_shown;
  };
  const Case cases[] = {{32, true, true}, {40, true, false}, {48, false, true}, {56, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame);
    run_until(retrace_start(c.frame));
    pc::Frame f;
    pc::render_frame(f);
    ASSERT_EQ(f.width, 360);
    const std::array<uint8_t, 3> white{255, 255, 255}, grey{170, 170, 170}, black{0, 0, 0};
    EXPECT_EQ(pixel(f, 4, 8), c.block_shown ? white : black) << c.frame;
    // Underline cursor in the blank's colour (light grey) on rows 14 and 15 only.
    EXPECT_EQ(pixel(f, 5 * 9 + 4, 15), c.cursor_shown ? grey : black) << c.frame;
    EXPECT_EQ(pixel(f, 5 * 9 + 4, 14), c.cursor_shown ? grey : black) << c.frame;
    EXPECT_EQ(pixel(f, 5 * 9 + 4, 13), black);
  }
}

TEST_F(VgaTest, PictureStampMovesOnEveryWriteThatCanChangeThePicture) {
  pc::bios_set_mode(0x13);
  static const uint8_t block[4] = {1, 2, 3, 4};
  static const uint8_t colours[3] = {10, 20, 30};
  const struct {
    const char* what;
    void (*change)();
  } writes[] = {
      {"pixel", [] { pc::vram_write(100, 7); }},
      {"block", [] { pc::vram_write_block(200, block, 4); }},
      {"fill", [] { pc::vram_fill(300, 9, 10); }},
      {"DAC port", [] { pc::outp(pc::kDacData, 5); }},
      {"CRTC start", [] { pc::outpw(pc::kCrtcIndex, 0x100C); }},
      {"BIOS DAC block", [] { pc::bios_set_dac_block(3, 1, colours); }},
      {"text memory", [] { pc::text_vram_write(0, 'A'); }},
      {"mode set", [] { pc::bios_set_mode(0x13); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    const pc::PictureStamp before = pc::picture_stamp();
    w.change();
    EXPECT_NE(pc::picture_stamp(), before) << w.what;
  }
  // Reading the card and time passing leave a graphics picture as it was.
  const pc::PictureStamp before = pc::picture_stamp();
  pc::Frame first;
  pc::render_frame(first);
  (void)pc::vram_read(100);
  (void)pc::inp(pc::kInputStatus1);
  (void)pc::inp(pc::kDacData);
  run_until(pc::now_ns() + retrace_start(20));
  EXPECT_EQ(pc::picture_stamp(), before);
  pc::Frame again;
  pc::render_frame(again);
  EXPECT_EQ(again.rgb, first.rgb);
}

// The window, the web page and a capture each keep the stamp of the picture they last
// took: a change seen first by one of them is still a change to the others, and a
// picture left alone keeps its stamp however often it is asked for.
TEST_F(VgaTest, PictureStampShowsAChangeToEveryWatcherWhoeverAsksFirst) {
  pc::bios_set_mode(0x13);
  const pc::PictureStamp first_watcher = pc::picture_stamp();
  const pc::PictureStamp second_watcher = pc::picture_stamp();
  EXPECT_EQ(first_watcher, second_watcher);
  pc::outp(pc::kDacData, 5);
  pc::vram_write(100, 7);
  const pc::PictureStamp first_again = pc::picture_stamp();
  EXPECT_NE(first_again, first_watcher);
  const pc::PictureStamp second_again = pc::picture_stamp();
  EXPECT_NE(second_again, second_watcher);
  EXPECT_EQ(second_again, first_again);
  EXPECT_EQ(pc::picture_stamp(), first_again);
}

TEST_F(VgaTest, PictureStampFollowsTheBlinkingInTextModes) {
  pc::bios_set_mode(0x03);
  pc::text_vram_write(1, 0x8F);  // a blinking cell
  int changes = 0;
  for (int frame = 32; frame < 96; frame += 4) {
    run_until(retrace_start(frame));
    const pc::PictureStamp stamp = pc::picture_stamp();
    pc::Frame now;
    pc::render_frame(now);
    run_until(retrace_start(frame + 4));
    pc::Frame later;
    pc::render_frame(later);
    // A picture that changed has a new stamp.
    if (later.rgb != now.rgb) {
      ++changes;
      EXPECT_NE(pc::picture_stamp(), stamp) << frame;
    }
  }
  EXPECT_GT(changes, 4);
}

}  // namespace
