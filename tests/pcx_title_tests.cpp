// The PCX decoder, and the title font scene: the font file, glyph cells, frames and its end.
#include <cstring>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "effects/pcx_decoder.h"
#include "effects/pcx_title.h"
#include "effects_fixture.h"

namespace {

using effects_test::Dac;
using effects_test::Rgb;
using effects_test::ScreenPixel;

// ---- the decoder ----

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, effects::PcxDecoder* out = nullptr) {
  std::vector<uint8_t> image(effects::kFontImageSize, 0xEE);
  effects::PcxDecoder decoder;
  effects::DecodePcxBytes(decoder, data.data(), static_cast<uint32_t>(data.size()), image.data());
  image.resize(decoder.written);
  if (out != nullptr) *out = decoder;
  return image;
}

TEST(PcxDecoderTest, RunsAndSingleBytes) {
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"single bytes below 0xC0", {0x00, 0x05, 0xBF}, {0x00, 0x05, 0xBF}},
      {"a run of three", {0xC3, 0x07, 0x01}, {0x07, 0x07, 0x07, 0x01}},
      {"a run's value may be 0xC0 or above", {0xC2, 0xC5}, {0xC5, 0xC5}},
      {"a run of count 0 writes nothing", {0x01, 0xC0, 0x09, 0x02}, {0x01, 0x02}},
      {"data ending with a run of count 0", {0x04, 0xC0, 0x33}, {0x04}},
      {"a run without its value byte", {0x04, 0xC5}, {0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.data), c.pixels) << c.what;
  }
}

TEST(PcxDecoderTest, RunSplitBetweenTwoPiecesDecodesAsOne) {
  const uint8_t data[] = {0x01, 0xC4, 0x09, 0x02};
  std::vector<uint8_t> image(effects::kFontImageSize, 0);
  effects::PcxDecoder decoder;
  effects::DecodePcxBytes(decoder, data, 2, image.data());
  effects::DecodePcxBytes(decoder, data + 2, 2, image.data());
  ASSERT_EQ(decoder.written, 6u);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 6),
            (std::vector<uint8_t>{1, 9, 9, 9, 9, 2}));
}

TEST(PcxDecoderTest, PixelsBeyondTheImageAreDropped) {
  // 1016 runs of 63 make 64008 pixels; the image holds 64000 and the bytes after it
  // stay untouched.
  std::vector<uint8_t> data;
  for (int i = 0; i < 1016; ++i) {
    data.push_back(0xFF);
    data.push_back(static_cast<uint8_t>(i));
  }
  std::vector<uint8_t> memory(effects::kFontImageSize + 64, 0xEE);
  effects::PcxDecoder decoder;
  effects::DecodePcxBytes(decoder, data.data(), static_cast<uint32_t>(data.size()), memory.data());
  EXPECT_EQ(decoder.written, effects::kFontImageSize);
  EXPECT_TRUE(decoder.overflowed);
  EXPECT_EQ(memory[effects::kFontImageSize - 1], static_cast<uint8_t>(1015));
  for (size_t i = effects::kFontImageSize; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xEE) << i;
}

// ---- the font file and the title ----

// A font image whose cell (column c, row r) holds 16 * r + c in its glyph rows and 255
// in its ninth row; the rest of the 320-pixel rows hold 200.
std::vector<uint8_t> CellImage() {
  std::vector<uint8_t> image(320 * 18);
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int c = x / 7 + 1;
      const int r = y / 9 + 1;
      uint8_t v = 200;
      if (c <= 26) v = static_cast<uint8_t>(y % 9 == 8 ? 255 : 16 * r + c);
      image[y * 320 + x] = v;
    }
  }
  return image;
}

// A PCX file of `pixels`: plain bytes where possible, runs of one for values >= 0xC0.
std::vector<uint8_t> PcxFile(const std::vector<uint8_t>& pixels,
                             const std::vector<uint8_t>& tail = {}) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  for (uint8_t p : pixels) {
    if (p >= 0xC0) file.push_back(0xC1);
    file.push_back(p);
  }
  file.insert(file.end(), tail.begin(), tail.end());
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i * 7));
  return file;
}

class PcxTitleTest : public EffectsTest {
 protected:
  pc::MachineConfig config() const override { return demo_test::ConfigFor(dir_); }
  void TearDown() override {
    if (effects::title.FontImage != nullptr) vga::FreeScreenBuffer(effects::title.FontImage);
    if (effects::title.BackBuffer != nullptr) vga::FreeScreenBuffer(effects::title.BackBuffer);
    EffectsTest::TearDown();
  }
  // Whether the glyph of cell (c, r) sits at screen (x, y) to (x + 6, y + 7).
  void ExpectGlyphAt(int x, int y, int c, int r, int rows = 8) {
    for (int j = 0; j < rows; ++j) {
      for (int k = 0; k < 7; ++k) ASSERT_EQ(ScreenPixel(x + k, y + j), 16 * r + c) << j << "," << k;
    }
  }
  demo_test::DataDir dir_;
};

TEST_F(PcxTitleTest, FontFileLoadsPaletteAndDecodesFromOffset128) {
  dir_.write("FONT.PCX", PcxFile(CellImage(), {0xC0, 0x77}));
  effects::LoadFontImage();
  for (int k : {0, 1, 100, 255}) {
    SCOPED_TRACE(testing::Message() << "entry " << k);
    const auto at = [&](int i) { return static_cast<uint8_t>(((3 * k + i) * 7 % 256) >> 2); };
    EXPECT_EQ(Dac(static_cast<uint8_t>(k)), (Rgb{at(0), at(1), at(2)})) << k;
  }
  const std::vector<uint8_t> image = CellImage();
  EXPECT_EQ(std::memcmp(effects::title.FontImage, image.data(), image.size()), 0);
  // The closing run of count 0 decoded nothing: the next byte is whatever was there.
  EXPECT_NE(effects::title.FontImage[image.size()], 0x77);
}

TEST_F(PcxTitleTest, LongFontFilesDecodeWhollyAndNeverPastTheImage) {
  // More than 33536 bytes: all of the data is decoded.
  std::vector<uint8_t> pixels(40000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 192);
  dir_.write("FONT.PCX", PcxFile(pixels));
  effects::LoadFontImage();
  EXPECT_EQ(std::memcmp(effects::title.FontImage, pixels.data(), pixels.size()), 0);
  vga::FreeScreenBuffer(effects::title.FontImage);
  effects::title.FontImage = nullptr;

  // More than 64000 pixels: the first 64000 are kept and nothing is written past the
  // image (each heap block is its own host allocation, so a sanitizer build sees it).
  std::vector<uint8_t> runs;
  for (int i = 0; i < 1100; ++i) {
    runs.push_back(0xFF);
    runs.push_back(static_cast<uint8_t>(i % 100));
  }
  dir_.write("FONT.PCX", PcxFile({}, runs));
  effects::LoadFontImage();
  EXPECT_EQ(effects::title.FontImage[63 * 1015], 1015 % 100);
  EXPECT_EQ(effects::title.FontImage[63999], 1015 % 100);
}

TEST_F(PcxTitleTest, MissingOrShortFontFileEndsWithRuntimeError) {
  EXPECT_EQ(demo_test::RunToEnd(effects::LoadFontImage), 2);
  pc::machine().reset(config());
  dir_.write("FONT.PCX", std::vector<uint8_t>(700, 1));
  EXPECT_EQ(demo_test::RunToEnd(effects::LoadFontImage), 100);
}

TEST_F(PcxTitleTest, CharactersMapToTheirGlyphCells) {
  const struct {
    char ch;
    int column, row;
  } cases[] = {{'1', 1, 1},  {'9', 9, 1},  {'0', 10, 1}, {':', 11, 1}, {';', 12, 1},
               {'<', 11, 1}, {'=', 11, 1}, {'>', 11, 1}, {'@', 11, 1}, {'?', 13, 1},
               {'A', 1, 2},  {'Z', 26, 2}, {'a', 1, 2},  {'r', 18, 2}};
  std::vector<uint8_t> image = CellImage();
  image.resize(effects::kFontImageSize);
  effects::title.FontImage = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.ch << "'");
    std::vector<uint8_t> target(effects::kFontImageSize, 99);
    effects::title.WordX = 50;
    effects::title.WordY = 20;
    const char text[] = {c.ch, '\0'};
    effects::title.FontImage = image.data();
    effects::DrawWord(text, target.data());
    effects::title.FontImage = nullptr;
    EXPECT_EQ(effects::title.WordX, 58);
    for (int j = 0; j < 9; ++j) {
      for (int k = 0; k < 8; ++k) {
        const uint8_t expected = (j < 8 && k < 7) ? 16 * c.row + c.column : 99;
        ASSERT_EQ(target[(19 + j) * 320 + 49 + k], expected) << c.ch << " " << j << "," << k;
      }
    }
  }
}

TEST_F(PcxTitleTest, SpacesAndUnknownCharactersDrawNothingButAdvance) {
  std::vector<uint8_t> image = CellImage();
  image.resize(effects::kFontImageSize);
  std::vector<uint8_t> target(effects::kFontImageSize, 99);
  effects::title.FontImage = image.data();
  effects::title.WordX = 10;
  effects::title.WordY = 10;
  effects::DrawWord(
      " ![\x80"
      "A",
      target.data());
  effects::title.FontImage = nullptr;
  EXPECT_EQ(effects::title.WordX, 50);
  int changed = 0;
  for (uint8_t p : target) changed += p != 99;
  EXPECT_EQ(changed, 7 * 8);
  EXPECT_EQ(target[9 * 320 + 9 + 32], 16 * 2 + 1);
}

TEST_F(PcxTitleTest, GlyphsAreOpaqueAndLaterWordsCoverEarlierOnes) {
  std::vector<uint8_t> image(effects::kFontImageSize, 0);
  image[0] = 5;  // "1": one set pixel, the rest colour 0
  std::vector<uint8_t> target(effects::kFontImageSize, 99);
  effects::title.FontImage = image.data();
  effects::title.WordX = 2;
  effects::title.WordY = 2;
  effects::DrawWord("1", target.data());
  effects::title.FontImage = nullptr;
  EXPECT_EQ(target[321], 5);
  EXPECT_EQ(target[322], 0);
  EXPECT_EQ(target[321 + 7 * 320], 0);
  EXPECT_EQ(target[321 + 8 * 320], 99);
}

TEST_F(PcxTitleTest, FirstFrameAndTenthFrameAnchors) {
  dir_.write("FONT.PCX", PcxFile(CellImage()));
  pc::push_char('x');
  effects::RunTitle(1);  // one frame: t = 0.1
  // "I" of "Iron Valve" at (124, 104), its lower rows covered by "R" of "Rulez" at
  // (122, 106); the column between two glyphs stays 0.
  ExpectGlyphAt(123, 103, 9, 2, 2);
  EXPECT_EQ(ScreenPixel(130, 103), 0);
  ExpectGlyphAt(121, 105, 18, 2);
  EXPECT_EQ(pc::keys_waiting(), 1);

  // Frame 10: t = 1.0.
  pc::read_key();
  vga::FillScreen(0);
  effects::title.FontImage = vga::AllocScreenBuffer();
  std::vector<uint8_t> image = CellImage();
  std::memcpy(effects::title.FontImage, image.data(), image.size());
  effects::title.BackBuffer = vga::AllocScreenBuffer();
  vga::FillScreen(0, {effects::title.BackBuffer});
  for (int i = 0; i < 9; ++i) effects::TitleFrame(1);
  ExpectGlyphAt(164, 142, 9, 2);
  ExpectGlyphAt(146, 156, 18, 2);
}

TEST_F(PcxTitleTest, WithoutMusicShows492FramesThenSetsPosition14AndFreesItsBuffers) {
  dir_.write("FONT.PCX", demo_test::FontPcx());
  const uint32_t free_before = pc::heap_mem_avail();
  effects::RunTitle(0);
  EXPECT_EQ(effects::title.frameCounter, 492);
  EXPECT_EQ(player::SongPosition, 14);
  EXPECT_EQ(effects::title.FontImage, nullptr);
  EXPECT_EQ(pc::heap_mem_avail(), free_before);
}

TEST_F(PcxTitleTest, WithMusicEndsAtTheFirstFrameOfPosition14) {
  dir_.write("FONT.PCX", demo_test::FontPcx());
  player::SongPosition = 14;
  effects::RunTitle(1);
  EXPECT_EQ(effects::title.frameCounter, 1);
  // Without music, position 14 reached early by other means also ends the scene.
  player::SongPosition = 13;
  pc::push_char(' ');
  effects::RunTitle(0);
  EXPECT_EQ(effects::title.frameCounter, 1);
  EXPECT_EQ(player::SongPosition, 13);
}

TEST_F(PcxTitleTest, ExhaustedHeapEndsWithError203) {
  dir_.write("FONT.PCX", demo_test::FontPcx());
  while (pc::heap_max_avail() >= 64000) pc::heap_get_mem(64000);
  EXPECT_EQ(demo_test::RunToEnd([] { effects::RunTitle(0); }), 203);
}

}  // namespace
