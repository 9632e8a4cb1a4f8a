// Loading and showing the pictures, their palettes, and the built-in artwork.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "demo_fixture.h"
#include "vga/builtin_art.h"
#include "vga/pictures.h"
#include "vga/vga_services.h"

namespace {

using demo_test::DataDir;
using demo_test::PaletteBytes;
using demo_test::PicturePixels;

// Each test starts from a machine reset onto its own data directory, with the demo state reset and
// graphics mode set, so LoadPicture finds the files the test writes through dir_.
class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
    vga::SetGraphicsMode();
  }
  // Drops any host link a test installed, so the machine keeps no pointer to a watcher that lived
  // on the test's stack.
  void TearDown() override { pc::machine().set_host(nullptr); }

  // 64000 bytes is one full mode 13h screen, 320 by 200 at one byte a pixel, read from the start
  // of display memory.
  std::vector<uint8_t> Screen() const {
    std::vector<uint8_t> pixels(64000);
    pc::vram_read_block(0, pixels.data(), 64000);
    return pixels;
  }

  DataDir dir_;
};

TEST_F(PicturesTest, LoadedPaletteStartsEmpty) {
  EXPECT_TRUE(std::all_of(std::begin(vga::LoadedPalette), std::end(vga::LoadedPalette),
                          [](uint8_t b) { return b == 0; }));
}

TEST_F(PicturesTest, LoadsExactAndLongerFilesTheSameWay) {
  struct Case {
    uint32_t pixel_bytes, palette_bytes;
  };
  // The first case has the exact sizes, 64000 pixels and 768 palette bytes (256 entries of three);
  // the longer files must give the same result, using only their leading bytes.
  for (const Case c : {Case{64000, 768}, Case{64100, 800}, Case{70000, 1000}}) {
    SCOPED_TRACE(c.pixel_bytes);
    const std::vector<uint8_t> pixels = PicturePixels(4, c.pixel_bytes);
    const std::vector<uint8_t> palette = PaletteBytes(9, c.palette_bytes);
    dir_.write("Pic.Irv", pixels);
    dir_.write("Pic.Pal", palette);
    // Filling with 0xEE first makes any pixel the load skipped show up as a mismatch.
    vga::FillScreen(0xEE);
    vga::LoadPicture("Pic");
    EXPECT_EQ(Screen(), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 64000));
    EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + 768, vga::LoadedPalette));
    const auto dac = pc::dac_contents();
    EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + 768, dac.begin()));
    EXPECT_EQ(dac[0], palette[0]);       // entry 0 comes from the file too
    // Offset 64000 lies just past the picture, so a zero there shows that the extra file bytes
    // went nowhere.
    EXPECT_EQ(pc::vram_read(64000), 0);  // nothing beyond the picture is written
  }
}

TEST_F(PicturesTest, FileNamesMatchWithoutRegardToCase) {
  dir_.write("MADEBY.IRV", PicturePixels(2));
  dir_.write("madeby.pal", PaletteBytes(2));
  vga::LoadPicture("MadeBy");
  EXPECT_EQ(Screen(), PicturePixels(2));
}

TEST_F(PicturesTest, NewPixelsShowInTheOldColoursForThreeFrames) {
  dir_.write("Pic.Irv", PicturePixels(1));
  dir_.write("Pic.Pal", PaletteBytes(5));
  std::vector<uint8_t> old_palette = PaletteBytes(40);
  vga::SetPaletteBlock(old_palette.data());

  // At each retrace: are the new pixels there, and which palette is loaded?
  struct Watcher : pc::HostLink {
    // One entry per retrace taken during the load: whether the frame differs from the blank one,
    // and whether the DAC still holds the old palette exactly.
    std::vector<std::pair<bool, bool>> frames;  // (new pixels, old palette)
    const std::vector<uint8_t>* old = nullptr;
    pc::Frame blank;
    void on_retrace(uint64_t) override {
      pc::Frame now;
      pc::render_frame(now);
      const auto dac = pc::dac_contents();
      frames.emplace_back(now.rgb != blank.rgb, std::equal(dac.begin(), dac.end(), old->begin()));
    }
  } watcher;
  watcher.old = &old_palette;
  vga::FillScreen(0);
  // The blank frame is rendered after clearing to 0 and before the load, so it serves as the
  // baseline for spotting new pixels.
  pc::render_frame(watcher.blank);
  pc::machine().set_host(&watcher);
  vga::LoadPicture("Pic");
  pc::machine().set_host(nullptr);

  // Exactly three frames show new pixels under old colours, and the load sees no other retraces,
  // so the palette changes only after the third.
  const auto stale =
      std::count(watcher.frames.begin(), watcher.frames.end(), std::make_pair(true, true));
  EXPECT_EQ(stale, 3);
  EXPECT_EQ(watcher.frames.size(), 3u);
}

TEST_F(PicturesTest, MissingOrShortFilesEndTheProgramInGraphicsMode) {
  struct Case {
    const char* what;
    uint32_t pixel_bytes;  // 0: no file
    uint32_t palette_bytes;
    uint16_t code;
    bool pixels_shown;  // (those the file had: read straight into display memory)
  };
  // Code 2 goes with a missing file and 100 with a short one; 32001 bytes leaves the pixel at
  // offset 32000 as the last one read.
  const Case cases[] = {
      {"no pixel file", 0, 768, 2, false},
      {"pixel file one byte short", 63999, 768, 100, true},
      {"pixel file short of its second half", 32001, 768, 100, true},
      {"no palette file", 64000, 0, 2, true},
      {"palette file one byte short", 64000, 767, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends the program, so the machine and demo are reset again before the next case.
    pc::machine().reset(demo_test::ConfigFor(dir_));
    driver::ResetDemo();
    dir_.remove("Pic.Irv");
    dir_.remove("Pic.Pal");
    if (c.pixel_bytes > 0) dir_.write("Pic.Irv", PicturePixels(6, c.pixel_bytes));
    if (c.palette_bytes > 0) dir_.write("Pic.Pal", PaletteBytes(6, c.palette_bytes));
    vga::SetGraphicsMode();
    const auto dac_before = pc::dac_contents();

    EXPECT_EQ(demo_test::RunToEnd([] { vga::LoadPicture("Pic"); }), c.code);
    EXPECT_EQ(pc::exit_code(), c.code);
    EXPECT_EQ(pc::bios_video_mode(), 0x13);     // not switched back to text
    EXPECT_EQ(pc::dac_contents(), dac_before);  // the old colours stay
    // (The error report itself is drawn at the top left.)
    EXPECT_EQ(pc::vram_read(32000) == PicturePixels(6)[32000], c.pixels_shown);
    // Beyond what the file had, the old screen stays.
    const std::vector<uint8_t> screen = Screen();
    const uint32_t read = c.pixel_bytes;
    // Checking starts at 32000 or at the end of the data, whichever is later, which keeps the
    // error report at the top left out of the check.
    for (uint32_t at = std::max<uint32_t>(read, 32000); at < 64000; ++at) {
      ASSERT_EQ(screen[at], 0) << "offset " << at;
    }
    // The last byte the file supplied must be on screen, which shows the read stopped at the
    // file's end and not earlier.
    if (read > 0) {
      EXPECT_EQ(screen[read - 1], PicturePixels(6)[read - 1]);
    }
  }
}

TEST_F(PicturesTest, ShowPictureCopiesPixelsThenSetsThePaletteAfterThreeRetraces) {
  const std::vector<uint8_t> pixels = PicturePixels(8);
  std::vector<uint8_t> palette = PaletteBytes(8);
  // Entry 0 is set to white (63, 63, 63) so that the check proves entry 0 of the DAC is written as
  // well.
  palette[0] = palette[1] = palette[2] = 63;
  const uint64_t frame = pc::frames_begun();
  vga::ShowPicture(pixels.data(), palette.data());
  EXPECT_EQ(pc::frames_begun(), frame + 3);
  EXPECT_EQ(Screen(), pixels);
  const auto dac = pc::dac_contents();
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), dac.begin()));
  // LoadedPalette belongs to picture files only.
  EXPECT_EQ(vga::LoadedPalette[0], 0);
}

TEST_F(PicturesTest, BuiltInPicturesAreTheCompiledInArtwork) {
  const vga::BuiltinPicture title = vga::TitlePicture();
  const vga::BuiltinPicture logo = vga::LogoPicture();
  EXPECT_EQ(title.pixels, art::kMoon3256);
  // Each built-in picture stores its palette directly after its 64000 pixel bytes in the same
  // array.
  EXPECT_EQ(title.palette, art::kMoon3256 + 64000);
  EXPECT_EQ(logo.pixels, art::kIv);
  EXPECT_EQ(logo.palette, art::kIv + 64000);
  vga::ShowPicture(logo.pixels, logo.palette);
  EXPECT_EQ(Screen(), std::vector<uint8_t>(art::kIv, art::kIv + 64000));
}

TEST(BuiltinPictureStartup, EachModuleWritesItsLineTitleFirst) {
  pc::machine().reset({});
  // The machine is reset with a default configuration and no fixture, so the lines go into text
  // mode starting just below the prompt row.
  const int first_free_row = pc::bios_cursor_row() + 1;  // 1-based, below the prompt
  vga::InitTitlePicture();
  vga::InitLogoPicture();
  const std::string title_line = demo_test::Trimmed(demo_test::TextRow(first_free_row));
  const std::string logo_line = demo_test::Trimmed(demo_test::TextRow(first_free_row + 1));
  for (const auto& [line, module] :
       {std::pair{title_line, std::string("moon3256")}, std::pair{logo_line, std::string("iv")}}) {
    SCOPED_TRACE(line);
    // rfind with position 0 only matches at the start, so this checks that the line begins with
    // the module name and a colon.
    EXPECT_EQ(line.rfind(module + ":", 0), 0u);
    EXPECT_NE(line.find("loaded"), std::string::npos);
    EXPECT_NE(line.find("Irv"), std::string::npos);
  }
}

}  // namespace
