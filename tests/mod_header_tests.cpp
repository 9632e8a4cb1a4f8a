// The module header's view: layouts, tags, fields and promised sizes of whole, cut and
// oversized headers, and the loader reading a file the way the view does.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "module_builder.h"
#include "player/mod_header.h"
#include "player_fixture.h"

namespace {

using player::ModHeader;
using player::ModLayout;

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Three orders over patterns 0, 2 and 1 (three patterns), two samples of 100 and 40
// bytes, in either layout.
modtest::ModuleBuilder SmallSong(const std::string& tag) {
  modtest::ModuleBuilder m(tag);
  m.songLength = 3;
  m.orders[1] = 2;
  m.orders[2] = 1;
  m.AddRampSample(1, 100);
  m.AddRampSample(2, 40);
  return m;
}

// Every sample of the longest length and every order naming pattern 255: only the
// header is built, as a header alone promises the size.
std::vector<uint8_t> LargestHeader() {
  modtest::ModuleBuilder m;
  for (int i = 1; i <= 31; ++i) m.sample(i).lengthWords = 65535;
  m.songLength = 128;
  m.orders.fill(255);
  return Cut(m.Bytes(), player::kModHeadBytes);
}

TEST(ModHeaderTest, LayoutsTagsAndSizes) {
  const std::vector<uint8_t> thirty_one = SmallSong("M.K.").Bytes();
  const std::vector<uint8_t> fifteen = SmallSong("").Bytes();
  // The small song's promise: its patterns (three of them) and 140 bytes of samples.
  const uint64_t promise_31 = 1084 + 3 * 1024 + 140;
  const uint64_t promise_15 = 600 + 3 * 1024 + 140;
  ASSERT_EQ(thirty_one.size(), promise_31);
  ASSERT_EQ(fifteen.size(), promise_15);
  modtest::ModuleBuilder no_song("M.K.");
  no_song.songLength = 0;

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    ModLayout layout;
    int samples;
    std::string tag;
    bool known, text;
    std::optional<uint8_t> song_length, max_pattern;
    uint32_t song_length_at, patterns_at;
    std::optional<uint64_t> samples_at, expected;
  } cases[] = {
      {"M.K.", thirty_one, ModLayout::kThirtyOneSamples, 31, "M.K.", true, true, 3, 2, 950, 1084,
       1084 + 3 * 1024, promise_31},
      {"FLT4", SmallSong("FLT4").Bytes(), ModLayout::kThirtyOneSamples, 31, "FLT4", true, true, 3,
       2, 950, 1084, 1084 + 3 * 1024, promise_31},
      {"6CHN", SmallSong("6CHN").Bytes(), ModLayout::kMoreChannels, 0, "6CHN", true, true,
       std::nullopt, std::nullopt, 20, 20 + 2 + 128, std::nullopt, std::nullopt},
      {"8CHN", SmallSong("8CHN").Bytes(), ModLayout::kMoreChannels, 0, "8CHN", true, true,
       std::nullopt, std::nullopt, 20, 20 + 2 + 128, std::nullopt, std::nullopt},
      {"FLT8", SmallSong("FLT8").Bytes(), ModLayout::kMoreChannels, 0, "FLT8", true, true,
       std::nullopt, std::nullopt, 20, 20 + 2 + 128, std::nullopt, std::nullopt},
      // Tags the loader does not know take the 15-sample layout, which has no tag: read
      // that way, the song length is the first byte of the 16th sample's name.
      {"4CHN", SmallSong("4CHN").Bytes(), ModLayout::kFifteenSamples, 15, "4CHN", false, true, 0,
       64, 470, 600, 600 + 65 * 1024, 600 + 65 * 1024 + 140},
      {"M!K!", SmallSong("M!K!").Bytes(), ModLayout::kFifteenSamples, 15, "M!K!", false, true, 0,
       64, 470, 600, 600 + 65 * 1024, 600 + 65 * 1024 + 140},
      {"case counts", SmallSong("m.k.").Bytes(), ModLayout::kFifteenSamples, 15, "m.k.", false,
       true, 0, 64, 470, 600, 600 + 65 * 1024, 600 + 65 * 1024 + 140},
      // The 15-sample layout: bytes 1080..1083 are pattern data (here zeros).
      {"15 samples", fifteen, ModLayout::kFifteenSamples, 15, std::string(4, '\0'), false, false, 3,
       2, 470, 600, 600 + 3 * 1024, promise_15},
      {"no song", no_song.Bytes(), ModLayout::kThirtyOneSamples, 31, "M.K.", true, true, 0, 0, 950,
       1084, 1084 + 1024, 1084 + 1024},
      {"largest", LargestHeader(), ModLayout::kThirtyOneSamples, 31, "M.K.", true, true, 128, 255,
       950, 1084, 1084 + 256 * 1024, player::kModLargestFileBytes},
      // Cut short: the fields the bytes do not reach are empty, and a file that ends
      // before the tag reads as 15 samples (it has no tag).
      {"empty",
       {},
       ModLayout::kFifteenSamples,
       15,
       "",
       false,
       false,
       std::nullopt,
       std::nullopt,
       470,
       600,
       std::nullopt,
       std::nullopt},
      {"in the title", Cut(thirty_one, 7), ModLayout::kFifteenSamples, 15, "", false, false,
       std::nullopt, std::nullopt, 470, 600, std::nullopt, std::nullopt},
      {"in the records", Cut(thirty_one, 300), ModLayout::kFifteenSamples, 15, "", false, false,
       std::nullopt, std::nullopt, 470, 600, std::nullopt, std::nullopt},
      {"one byte before the tag ends", Cut(thirty_one, 1083), ModLayout::kFifteenSamples, 15, "",
       false, false, 0, 64, 470, 600, 600 + 65 * 1024, 600 + 65 * 1024 + 140},
      {"after the tag", Cut(thirty_one, 1084), ModLayout::kThirtyOneSamples, 31, "M.K.", true, true,
       3, 2, 950, 1084, 1084 + 3 * 1024, promise_31},
      {"in a pattern", Cut(thirty_one, 1500), ModLayout::kThirtyOneSamples, 31, "M.K.", true, true,
       3, 2, 950, 1084, 1084 + 3 * 1024, promise_31},
      {"15 samples in the orders", Cut(fifteen, 500), ModLayout::kFifteenSamples, 15, "", false,
       false, 3, std::nullopt, 470, 600, std::nullopt, std::nullopt},
      {"15 samples after the orders", Cut(fifteen, 600), ModLayout::kFifteenSamples, 15, "", false,
       false, 3, 2, 470, 600, 600 + 3 * 1024, promise_15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ModHeader h(c.bytes);
    EXPECT_EQ(h.layout(), c.layout);
    EXPECT_EQ(h.sample_count(), c.samples);
    EXPECT_EQ(std::string(h.tag()), c.tag);
    EXPECT_EQ(h.tag_known(), c.known);
    EXPECT_EQ(h.tag_is_text(), c.text);
    EXPECT_EQ(h.song_length(), c.song_length);
    EXPECT_EQ(h.max_pattern(), c.max_pattern);
    EXPECT_EQ(h.song_length_at(), c.song_length_at);
    EXPECT_EQ(h.orders_at(), c.song_length_at + 2);
    EXPECT_EQ(h.patterns_at(), c.patterns_at);
    EXPECT_EQ(h.samples_at(), c.samples_at);
    EXPECT_EQ(h.expected_size(), c.expected);
    EXPECT_EQ(h.title().size(), std::min<size_t>(c.bytes.size(), 20));
  }
}

// A sample record's fields in both layouts: lengths in words, loops in words or bytes,
// finetune and volume as stored.
TEST(ModHeaderTest, SampleRecords) {
  const struct {
    const char* tag;
    uint32_t loop_scale;
  } layouts[] = {{"M.K.", 2}, {"", 1}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.tag);
    modtest::ModuleBuilder m(l.tag);
    modtest::Sample& s = m.sample(2);
    s.lengthWords = 0x8123;  // above 32767 words: the length takes 17 bits
    s.finetune = 0x9C;
    s.volume = 200;
    s.loopStart = 0x0102;
    s.loopLength = 0xFFFF;
    std::vector<uint8_t> bytes = Cut(m.Bytes(), player::kModHeadBytes);
    const uint32_t at = ModHeader::sample_record_at(1);
    ASSERT_EQ(at, 50u);
    bytes[at] = 'k';
    bytes[at + 21] = '!';
    const ModHeader h(bytes);
    ASSERT_EQ(h.sample_count(), m.SampleCount());
    const auto r = h.sample(1);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name.size(), 22u);
    EXPECT_EQ(r->name.front(), 'k');
    EXPECT_EQ(r->name.back(), '!');
    EXPECT_EQ(r->length, 0x8123u * 2);
    EXPECT_EQ(r->finetune, 0x9C);
    EXPECT_EQ(r->volume, 200);
    EXPECT_EQ(r->loopStart, 0x0102u * l.loop_scale);
    EXPECT_EQ(r->loopLength, 0xFFFFu * l.loop_scale);
    EXPECT_EQ(h.sample(0)->length, 0u);
    EXPECT_FALSE(h.sample(m.SampleCount()).has_value());
    EXPECT_FALSE(h.sample(-1).has_value());
    EXPECT_EQ(h.sample_bytes(), uint64_t{0x8123} * 2);
    // A record the bytes do not reach whole is empty.
    EXPECT_FALSE(ModHeader(Cut(bytes, at + 29)).sample(1).has_value());
    EXPECT_TRUE(ModHeader(Cut(bytes, at + 30)).sample(1).has_value());
  }
}

// The same bytes in another layout, as a first look asks whether a file with an
// unknown tag makes sense as a 31-sample module.
TEST(ModHeaderTest, ReadInAnotherLayout) {
  const std::vector<uint8_t> bytes = SmallSong("M!K!").Bytes();
  const ModHeader h(bytes);
  ASSERT_EQ(h.layout(), ModLayout::kFifteenSamples);
  const ModHeader as_31 = h.as(ModLayout::kThirtyOneSamples);
  EXPECT_EQ(as_31.song_length(), 3);
  EXPECT_EQ(as_31.max_pattern(), 2);
  EXPECT_EQ(as_31.expected_size(), bytes.size());
  EXPECT_EQ(as_31.tag(), "M!K!");
}

// The loader takes the layout, song length, orders and samples the view reads, for
// every kind of header it accepts or refuses.
using ModHeaderLoaderTest = PlayerTest;

TEST_F(ModHeaderLoaderTest, TheLoaderReadsWhatTheViewReads) {
  const struct {
    const char* name;
    std::string tag;
    const char* pattern_data;  // written over bytes 1080..1083 of a 15-sample module
  } cases[] = {
      {"M.K.", "M.K.", nullptr},
      {"FLT4", "FLT4", nullptr},
      {"15 samples", "", nullptr},
      {"15 samples, m.k. in a pattern", "", "m.k."},
      {"15 samples, M!K! in a pattern", "", "M!K!"},
      {"M!K!: no song in the 15-sample layout", "M!K!", nullptr},
      {"6CHN", "6CHN", nullptr},
      {"8CHN", "8CHN", nullptr},
      {"FLT8", "FLT8", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver::ResetDemo();
    pc::machine().reset(config());
    modtest::ModuleBuilder m = SmallSong(c.tag);
    m.sample(2).finetune = 3;
    m.sample(2).volume = 50;
    std::vector<uint8_t> bytes = m.Bytes();
    if (c.pattern_data != nullptr) std::copy_n(c.pattern_data, 4, &bytes[player::kModTagAt]);
    modtest::WriteFile("view.mod", bytes);
    const ModHeader h(bytes);
    const bool loaded = player::LoadModule("view.mod");
    EXPECT_EQ(loaded, h.layout() != ModLayout::kMoreChannels && h.song_length() != 0);
    if (!loaded) continue;
    EXPECT_EQ(player::state.SampleCount, h.sample_count());
    EXPECT_EQ(player::state.SongLength, *h.song_length());
    EXPECT_EQ(player::state.MaxPattern, *h.max_pattern());
    EXPECT_TRUE(std::equal(h.orders()->begin(), h.orders()->end(), player::state.OrderTable));
    for (int i = 0; i < h.sample_count(); ++i) {
      SCOPED_TRACE(i);
      const player::ModSampleRecord r = *h.sample(i);
      const player::SampleInfo& s = player::state.Samples[i];
      EXPECT_EQ(s.dataLength, r.length);
      EXPECT_EQ(s.volume, r.volume);
      EXPECT_EQ(s.finetune, r.finetune);
    }
  }
}

}  // namespace
