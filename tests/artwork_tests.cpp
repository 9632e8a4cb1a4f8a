// The generated data files, checked the way the demo and its tools consume
// them: sizes, palette ranges, the index ranges each scene relies on, the font
// image as an independent decoder reads it, the greetings text and the tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects/mosaic_dissolve.h"
#include "effects_fixture.h"

namespace art {
extern const uint8_t kMoon3256[64768];
extern const uint8_t kIv[64768];
}  // namespace art

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kPixels = 64000;

std::vector<uint8_t> read_data(const std::string& name) {
  std::ifstream in(fs::path(IRV_DATA_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool tool_available(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && fs::exists(fs::path(dir) / tool)) return true;
  return false;
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct Rgb6 {
  int r, g, b;
};
Rgb6 entry(const uint8_t* palette, int i) {
  return {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
}
int brightness(Rgb6 c) {
  return 3 * c.r + 6 * c.g + c.b;
}

void expect_valid_palette(const uint8_t* palette, const std::string& what) {
  for (int i = 0; i < 768; ++i) ASSERT_LE(palette[i], 63) << what << " byte " << i;
  const Rgb6 black = entry(palette, 0);
  EXPECT_EQ(black.r + black.g + black.b, 0) << what << ": entry 0 must be black";
}

// --------------------------------------------------------------- pictures --

class PicturePair : public ::testing::TestWithParam<const char*> {};

TEST_P(PicturePair, HasExactSizesAndASixBitPaletteWithBlackEntryZero) {
  const std::string name = GetParam();
  const std::vector<uint8_t> pixels = read_data(name + ".Irv");
  const std::vector<uint8_t> palette = read_data(name + ".Pal");
  ASSERT_EQ(pixels.size(), 64000u);
  ASSERT_EQ(palette.size(), 768u);
  expect_valid_palette(palette.data(), name);
  // A real picture, not a flat card: many colours in use.
  EXPECT_GE(std::set<uint8_t>(pixels.begin(), pixels.end()).size(), 48u) << name;
}

INSTANTIATE_TEST_SUITE_P(Artwork, PicturePair,
                         ::testing::Values("pr1", "pr2", "Test", "patch", "Quella7", "Quella72",
                                           "Merinda3", "MadeBy", "MadeBy2"));

TEST(Artwork, TestKeepsAContinuousCyclicBandIn0To144AndStillColoursAbove) {
  const std::vector<uint8_t> pixels = read_data("Test.Irv");
  const std::vector<uint8_t> palette = read_data("Test.Pal");
  ASSERT_EQ(palette.size(), 768u);
  auto close = [&](int a, int b) {
    const Rgb6 x = entry(palette.data(), a);
    const Rgb6 y = entry(palette.data(), b);
    return std::abs(x.r - y.r) <= 8 && std::abs(x.g - y.g) <= 8 && std::abs(x.b - y.b) <= 8;
  };
  for (int i = 0; i < 144; ++i) EXPECT_TRUE(close(i, i + 1)) << "band jumps at entry " << i;
  EXPECT_TRUE(close(144, 0)) << "the band does not close into a cycle";
  int band = 0;
  for (uint8_t p : pixels) band += p <= 144;
  EXPECT_GT(band, 8000) << "too little of the picture flows";
  EXPECT_GT(kPixels - band, 8000) << "too little still detail";
}

TEST(Artwork, Merinda3UsesOneBlockOf64LevelsOrderedByBrightness) {
  const std::vector<uint8_t> pixels = read_data("Merinda3.Irv");
  const std::vector<uint8_t> palette = read_data("Merinda3.Pal");
  ASSERT_EQ(pixels.size(), 64000u);
  const int block = pixels[0] / 64;
  std::set<int> levels;
  for (uint8_t p : pixels) {
    ASSERT_EQ(p / 64, block) << "pixels outside one 64-entry block";
    levels.insert(p % 64);
  }
  EXPECT_GE(levels.size(), 48u);
  for (int i = block * 64; i < block * 64 + 63; ++i)
    EXPECT_LE(brightness(entry(palette.data(), i)), brightness(entry(palette.data(), i + 1)))
        << "palette not ordered by brightness at " << i;
  EXPECT_LT(brightness(entry(palette.data(), block * 64)) + 200,
            brightness(entry(palette.data(), block * 64 + 63)));
}

TEST(Artwork, MoneybagIsDrawnInShades1To64OnBackground0) {
  const std::vector<uint8_t> pixels = read_data("Moneybag.Irv");
  ASSERT_EQ(pixels.size(), 64000u);
  std::set<uint8_t> shades;
  int background = 0;
  for (uint8_t p : pixels) {
    ASSERT_LE(p, 64);
    if (p == 0)
      ++background;
    else
      shades.insert(p);
  }
  EXPECT_GE(shades.size(), 48u);
  EXPECT_GT(background, 10000);
  EXPECT_GT(kPixels - background, 10000);
}

TEST(Artwork, BuiltinTitleKeepsItsArtInEntries64UpAndAVariedSampleStrip) {
  const uint8_t* pixels = art::kMoon3256;
  const uint8_t* palette = art::kMoon3256 + kPixels;
  expect_valid_palette(palette, "title");
  for (int i = 0; i < kPixels; ++i) ASSERT_GE(pixels[i], 64) << "pixel " << i;
  // The mosaic zoom builds its blocks from row 1, columns 2..40.
  std::set<int> colours;
  int darkest = 1 << 30;
  int brightest = 0;
  for (int x = 2; x <= 40; ++x) {
    const Rgb6 c = entry(palette, pixels[kWidth + x]);
    colours.insert(c.r << 12 | c.g << 6 | c.b);
    darkest = std::min(darkest, brightness(c));
    brightest = std::max(brightest, brightness(c));
  }
  EXPECT_GE(colours.size(), 12u);
  EXPECT_GE(brightest - darkest, 150);
}

// The zoom that follows the title, run by the demo's own effect on the built-in
// picture: varied blocks for most of its steps, then one deep night colour over
// the whole screen, which the starfield then flies through.
class TitleZoom : public EffectsTest {};

TEST_F(TitleZoom, ShowsVariedBlocksThenSettlesOnOneDeepNightColour) {
  const vga::BuiltinPicture title = vga::TitlePicture();
  vga::ShowPicture(title.pixels, title.palette);
  for (uint16_t s = 1; s <= 19; ++s) {
    // What this step samples: row 1, columns 2..40.
    std::set<uint8_t> sampled;
    for (int x = 2; x <= 40; ++x) sampled.insert(effects_test::ScreenPixel(x, 1));
    if (s <= 13) {
      EXPECT_GE(sampled.size(), 6u) << "step " << s << " builds dull blocks";
    }
    effects::MosaicStep(s);
  }
  const std::vector<uint8_t> end = effects_test::Screen();
  const uint8_t colour = end.front();
  EXPECT_EQ(std::count(end.begin(), end.end(), colour), kPixels) << "the zoom ends on more colours";
  const effects_test::Rgb c = effects_test::Dac(colour);
  const int r = c[0], g = c[1], b = c[2];
  EXPECT_LE(std::max({r, g, b}), 16) << r << "," << g << "," << b << " is not dark";
  EXPECT_GE(b, 8) << r << "," << g << "," << b << " is black, not a night sky";
  EXPECT_GE(b, std::max(r, g) + 4) << r << "," << g << "," << b << " is not a blue night";
  EXPECT_GE(colour, 64) << "the starfield's grey ramp would repaint entry " << int{colour};
}

TEST(Artwork, BuiltinLogoHasDetailInTheBandTheDissolveKeeps) {
  const uint8_t* pixels = art::kIv;
  expect_valid_palette(art::kIv + kPixels, "logo");
  for (int y = 98; y <= 102; ++y) {
    std::set<uint8_t> row(pixels + y * kWidth, pixels + (y + 1) * kWidth);
    EXPECT_GE(row.size(), 16u) << "row " << y;
  }
}

// ------------------------------------------------------------------- font --

TEST(Artwork, FontPcxHeaderAndLayout) {
  const std::vector<uint8_t> pcx = read_data("FONT.PCX");
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_LE(pcx.size(), 33536u);
  EXPECT_EQ(pcx[0], 0x0A);
  EXPECT_EQ(pcx[1], 5);   // version
  EXPECT_EQ(pcx[2], 1);   // run-length encoded
  EXPECT_EQ(pcx[3], 8);   // bits per pixel
  EXPECT_EQ(pcx[65], 1);  // planes
  const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);
  EXPECT_EQ(pcx[pcx.size() - 768] + pcx[pcx.size() - 767] + pcx[pcx.size() - 766], 0)
      << "colour 0 (the background) must be black";
}

// What the generator drew: indices, then the 8-bit palette.
std::vector<uint8_t> drawn_font() {
  std::ifstream in(fs::path(IRV_BINARY_DIR) / "generated" / "FONT.raw", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Artwork, FontGlyphCellsHoldColourfulGlyphs) {
  const std::vector<uint8_t> raw = drawn_font();
  ASSERT_GT(raw.size(), 768u);
  const int height = static_cast<int>((raw.size() - 768) / kWidth);
  ASSERT_GE(height, 18);
  const uint8_t* palette = raw.data() + raw.size() - 768;
  struct Cell {
    char ch;
    int column, row;
  };
  std::vector<Cell> cells;
  const std::string first = "1234567890:;?";
  for (size_t i = 0; i < first.size(); ++i) cells.push_back({first[i], static_cast<int>(i) + 1, 1});
  for (char c = 'A'; c <= 'Z'; ++c) cells.push_back({c, c - 'A' + 1, 2});
  for (const Cell& cell : cells) {
    std::set<uint8_t> colours;
    int inked = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 7; ++x) {
        const uint8_t p =
            raw[static_cast<size_t>((cell.row - 1) * 9 + y) * kWidth + (cell.column - 1) * 7 + x];
        if (p == 0) continue;
        ++inked;
        colours.insert(p);
        EXPECT_GT(palette[p * 3] + palette[p * 3 + 1] + palette[p * 3 + 2], 60) << cell.ch;
      }
    EXPECT_GE(inked, 8) << "glyph " << cell.ch << " is empty";
    EXPECT_GE(colours.size(), 4u) << "glyph " << cell.ch << " is not shaded";
  }
}

TEST(Artwork, FontPcxDecodedByImageMagickEqualsTheDrawnImage) {
  if (!tool_available("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::vector<uint8_t> raw = drawn_font();
  ASSERT_GT(raw.size(), 768u);
  const size_t count = raw.size() - 768;
  const uint8_t* palette = raw.data() + count;
  const std::string file = (fs::path(IRV_DATA_DIR) / "FONT.PCX").string();
  const std::string rgb = run_command("convert '" + file + "' -depth 8 rgb:- 2>/dev/null");
  ASSERT_EQ(rgb.size(), count * 3);
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + k]), palette[raw[i] * 3 + k]) << "pixel " << i;
  const std::string info = run_command("identify -format '%w %z' '" + file + "' 2>/dev/null");
  EXPECT_EQ(info.substr(0, 3), "320");
  EXPECT_NE(info.find(" 8"), std::string::npos) << info;
}

// -------------------------------------------------------------- greetings --

TEST(Artwork, GreetingsAreCentredCrLfLinesOfAtMost40Characters) {
  const std::vector<uint8_t> text = read_data("greeting.s");
  ASSERT_FALSE(text.empty());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[text.size() - 2], '\r');
  EXPECT_EQ(text.back(), '\n');
  int lines = 0;
  int non_empty = 0;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = text[i];
    if (c == '\r') {
      ASSERT_LT(i + 1, text.size());
      ASSERT_EQ(text[i + 1], '\n') << "CR without LF";
      ++i;
      ++lines;
      EXPECT_LE(line.size(), 40u) << line;
      const size_t lead = line.find_first_not_of(' ');
      if (lead != std::string::npos) {
        ++non_empty;
        const size_t length = line.size() - lead;
        EXPECT_EQ(lead, (40 - length) / 2) << "not centred: " << line;
      }
      line.clear();
    } else {
      ASSERT_NE(c, '\n') << "LF without CR";
      ASSERT_NE(c, 26) << "no end-of-file mark inside the text";
      line.push_back(static_cast<char>(c));
    }
  }
  EXPECT_TRUE(line.empty());
  // The scroller shows 75 lines whole; the next ones come through the display's wrap.
  EXPECT_LE(lines, 75);
  EXPECT_GE(non_empty, 30);
}

// ------------------------------------------------------------------- tune --

struct ModSample {
  int length, finetune, volume, loop_start, loop_length;
};

TEST(Artwork, TuneIsAFourChannelModulePlayingPatternKAtOrderK) {
  const std::vector<uint8_t> mod = read_data("irvsong.mod");
  ASSERT_GT(mod.size(), 1084u);
  EXPECT_LT(mod.size(), 300u * 1024u);
  EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "M.K.");
  const int song_length = mod[950];
  EXPECT_GE(song_length, 22);
  int max_pattern = 0;
  for (int i = 0; i < 128; ++i) max_pattern = std::max<int>(max_pattern, mod[952 + i]);
  for (int k = 0; k < song_length; ++k) EXPECT_EQ(mod[952 + k], k) << "order " << k;
  auto be16 = [&](size_t at) { return mod[at] << 8 | mod[at + 1]; };
  size_t sample_bytes = 0;
  int looped = 0;
  int used = 0;
  for (int i = 0; i < 31; ++i) {
    const size_t h = 20 + 30 * static_cast<size_t>(i);
    const ModSample s{be16(h + 22) * 2, mod[h + 24], mod[h + 25], be16(h + 26) * 2,
                      be16(h + 28) * 2};
    sample_bytes += static_cast<size_t>(s.length);
    if (s.length == 0) continue;
    ++used;
    EXPECT_EQ(s.finetune, 0) << "sample " << i + 1;
    EXPECT_LE(s.volume, 64);
    if (s.loop_length > 2) {
      ++looped;
      EXPECT_LE(s.loop_start + s.loop_length, s.length) << "sample " << i + 1;
    }
  }
  EXPECT_GE(used, 8);
  EXPECT_GE(looped, 4);
  EXPECT_EQ(mod.size(), 1084u + (static_cast<size_t>(max_pattern) + 1) * 1024u + sample_bytes);

  // The classic effects are all in use, and every note is in the player's range.
  std::set<int> effects;
  for (int p = 0; p <= max_pattern; ++p)
    for (int cell = 0; cell < 256; ++cell) {
      const size_t at = 1084 + static_cast<size_t>(p) * 1024 + static_cast<size_t>(cell) * 4;
      const int period = (mod[at] & 0x0F) << 8 | mod[at + 1];
      if (period != 0) {
        EXPECT_GE(period, 113);
        EXPECT_LE(period, 856);
      }
      // Our player does not swap samples on a cell without a note: the score never asks it to.
      const int sample = (mod[at] & 0x10) | mod[at + 2] >> 4;
      if (sample != 0) {
        EXPECT_NE(period, 0) << "pattern " << p << " cell " << cell;
      }
      const int effect = mod[at + 2] & 0x0F;
      if (effect != 0 || mod[at + 3] != 0)
        effects.insert(effect == 0xE ? 0xE0 | mod[at + 3] >> 4 : effect);
    }
  for (int e : {0x0, 0x1, 0x3, 0x4, 0x9, 0xA, 0xC, 0xD, 0xF, 0xE9})
    EXPECT_TRUE(effects.count(e)) << "effect " << std::hex << e << " unused";
}

TEST(Artwork, OpenMptReadsTheTuneAsAFourChannelMkModule) {
  if (!tool_available("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::string file = (fs::path(IRV_DATA_DIR) / "irvsong.mod").string();
  const std::string info = run_command("openmpt123 --info '" + file + "' 2>&1");
  EXPECT_NE(info.find("M.K."), std::string::npos) << info;
  const size_t channels = info.find("Channels...:");
  ASSERT_NE(channels, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(channels + 12)), 4);
  const size_t orders = info.find("Orders.....:");
  ASSERT_NE(orders, std::string::npos) << info;
  EXPECT_GE(std::stoi(info.substr(orders + 12)), 22);
}

}  // namespace
