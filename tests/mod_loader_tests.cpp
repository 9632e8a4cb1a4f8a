// The period table and the module loader: layouts, sample headers, cells, pattern counts and
// refusals.
#include <algorithm>
#include <cstring>

#include "platform/pc.h"
#include "player/mod_loader.h"
#include "player/period_table.h"
#include "player/player_state.h"
#include "player_fixture.h"

namespace {

using player::PeriodTable;
using player::state;
using LoaderTest = PlayerTest;

TEST(PeriodTableTest, CheckValues) {
  EXPECT_EQ(PeriodTable[0][0], 856);
  EXPECT_EQ(PeriodTable[0][1], 808);
  EXPECT_EQ(PeriodTable[0][35], 113);
  EXPECT_EQ(PeriodTable[8][0], 907);
  for (int i = 1; i < player::kNotes; ++i) EXPECT_EQ(PeriodTable[8][i], PeriodTable[0][i - 1]);
  EXPECT_EQ(PeriodTable[8][17], 339);
  EXPECT_EQ(PeriodTable[15][0], 862);
  EXPECT_EQ(PeriodTable[7][35], 108);
  const uint16_t* first = &PeriodTable[0][0];
  const uint16_t* last = first + player::kFinetunes * player::kNotes;
  EXPECT_EQ(*std::min_element(first, last), 108);
  EXPECT_EQ(*std::max_element(first, last), 907);
  // Every row falls note by note.
  for (const auto& row : PeriodTable) {
    for (int i = 1; i < player::kNotes; ++i) EXPECT_LT(row[i], row[i - 1]);
  }
}

TEST(PeriodTableTest, NoteFromPeriod) {
  const struct {
    uint16_t period;
    uint8_t note;
  } cases[] = {{856, 1},  {850, 2}, {900, 1}, {4095, 1}, {428, 13},
               {113, 36}, {112, 0}, {1, 0},   {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period);
    EXPECT_EQ(player::NoteFromPeriod(c.period), c.note) << c.period;
  }
}

TEST_F(LoaderTest, SignatureDecidesTheLayout) {
  const struct {
    const char* signature;
    bool loads;
    uint16_t sampleCount;
  } cases[] = {{"M.K.", true, 31},
               {"FLT4", true, 31},
               {"6CHN", false, 0},
               {"8CHN", false, 0},
               {"FLT8", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    driver::ResetDemo();
    modtest::ModuleBuilder m(c.signature);
    EXPECT_EQ(Load(m), c.loads) << c.signature;
    EXPECT_EQ(state.SampleCount, c.sampleCount) << c.signature;
  }
}

TEST_F(LoaderTest, UnknownSignatureIsFifteenSampleModule) {
  // A 15-sample module whose bytes 1080..1083 happen to be pattern data ("m.k." is
  // not "M.K.": the comparison is case-sensitive).
  modtest::ModuleBuilder m("");
  m.SetCell(0, 30, 0, {});  // pattern 0 spans 600..1623
  std::vector<uint8_t> bytes = m.Bytes();
  std::memcpy(&bytes[1080], "m.k.", 4);
  modtest::WriteFile("fifteen.mod", bytes);
  ASSERT_TRUE(player::LoadModule("fifteen.mod"));
  EXPECT_EQ(state.SampleCount, 15);
}

TEST_F(LoaderTest, FifteenSampleLayout) {
  modtest::ModuleBuilder m("");
  m.songLength = 2;
  m.orders[0] = 0;
  m.orders[1] = 1;
  m.AddRampSample(1, 100);
  m.sample(1).loopStart = 10;             // bytes in this layout
  m.sample(1).loopLength = 3;             // 3 bytes already loop
  m.AddRampSample(2, 40).loopLength = 2;  // 2 bytes do not
  m.SetCell(1, 63, 3, {2, 428, 0xC, 0x20});
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(state.SongLength, 2);
  EXPECT_EQ(state.MaxPattern, 1);
  EXPECT_EQ(state.Samples[0].looped, 1);
  EXPECT_EQ(state.Samples[0].loopStart, 10);
  EXPECT_EQ(state.Samples[0].loopLength, 3);
  EXPECT_EQ(state.Samples[0].length, 13);
  EXPECT_EQ(state.Samples[1].looped, 0);
  EXPECT_EQ(state.Samples[1].length, 40);
  EXPECT_EQ(state.Samples[1].sampleData[39], 39);
  const player::PatternCell& cell = state.Patterns[1][63 * 4 + 3];
  EXPECT_EQ(cell.sample, 2);
  EXPECT_EQ(cell.note, 13);
  EXPECT_EQ(cell.effect, 0xC);
  EXPECT_EQ(cell.param, 0x20);
}

TEST_F(LoaderTest, SampleHeaders) {
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 0x200).volume = 65;  // volume above 64 becomes 64
  m.sample(1).finetune = 15;
  m.AddRampSample(2, 0x100).volume = 255;
  m.sample(2).loopStart = 0x10;           // words
  m.sample(2).loopLength = 0x20;          // 64 bytes of loop from byte 32
  m.AddRampSample(3, 64).loopLength = 1;  // one word: no loop
  m.sample(4).volume = 20;                // empty sample
  ASSERT_TRUE(Load(m));
  const player::SampleInfo* s = state.Samples;
  EXPECT_EQ(s[0].length, 0x200);
  EXPECT_EQ(s[0].volume, 64);
  EXPECT_EQ(s[0].finetune, 15);
  EXPECT_EQ(s[0].looped, 0);
  EXPECT_EQ(s[1].volume, 64);
  EXPECT_EQ(s[1].looped, 1);
  EXPECT_EQ(s[1].loopStart, 32);
  EXPECT_EQ(s[1].loopLength, 64);
  EXPECT_EQ(s[1].length, 96);  // ends, and loops, at the loop end
  EXPECT_EQ(s[2].looped, 0);
  EXPECT_EQ(s[2].loopLength, 2);
  EXPECT_EQ(s[2].length, 64);
  EXPECT_EQ(s[3].length, 1);
  EXPECT_EQ(s[3].volume, 20);
  EXPECT_EQ(s[3].sampleData[0], 0);
  // The sample data follow the patterns in slot order.
  EXPECT_EQ(s[0].sampleData[0x1FF], 0x7F);
  EXPECT_EQ(s[1].sampleData[0x81], 1);
  EXPECT_EQ(s[2].sampleData[63], 63);
}

TEST_F(LoaderTest, CellConversion) {
  modtest::ModuleBuilder m;
  const struct {
    modtest::Cell in;
    uint8_t note;
  } cases[] = {{{31, 856, 0xF, 0xFF}, 1}, {{16, 850, 0x1, 0x01}, 2}, {{15, 900, 0xE, 0x62}, 1},
               {{1, 113, 0x0, 0x47}, 36}, {{2, 112, 0xB, 0x00}, 0},  {{0, 0, 0x9, 0x80}, 0}};
  int row = 0;
  for (const auto& c : cases) m.SetCell(0, row++, 1, c.in);
  ASSERT_TRUE(Load(m));
  row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const player::PatternCell& cell = state.Patterns[0][row++ * 4 + 1];
    EXPECT_EQ(cell.sample, c.in.sample);
    EXPECT_EQ(cell.note, c.note);
    EXPECT_EQ(cell.effect, c.in.effect);
    EXPECT_EQ(cell.param, c.in.param);
  }
}

TEST_F(LoaderTest, OrdersBeyondSongLengthDecideThePatternCount) {
  modtest::ModuleBuilder m;
  m.songLength = 1;
  m.orders[0] = 0;
  m.orders[100] = 3;  // past the song, but still loaded
  m.SetCell(3, 0, 0, {1, 428, 0, 0});
  m.AddRampSample(1, 8);
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(state.MaxPattern, 3);
  for (int p = 0; p <= 3; ++p) EXPECT_NE(state.Patterns[p], nullptr);
  EXPECT_EQ(state.Patterns[4], nullptr);
  EXPECT_EQ(state.Patterns[3][0].note, 13);
  EXPECT_EQ(state.Samples[0].sampleData[7], 7);
}

TEST_F(LoaderTest, Refusals) {
  EXPECT_FALSE(player::LoadModule("missing.mod"));
  modtest::ModuleBuilder m;
  m.songLength = 0;
  EXPECT_FALSE(Load(m));
}

TEST_F(LoaderTest, ShortFileEndsWithReadError) {
  modtest::WriteFile("short.mod", std::vector<uint8_t>(1000, 0));
  try {
    player::LoadModule("short.mod");
    FAIL() << "no run-time error";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 100);
  }
  // Sample data cut short: the same error.
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 1000);
  std::vector<uint8_t> bytes = m.Bytes();
  bytes.resize(bytes.size() - 1);
  modtest::WriteFile("cut.mod", bytes);
  pc::machine().reset(config());
  EXPECT_THROW(player::LoadModule("cut.mod"), pc::ProgramEnd);
  EXPECT_EQ(pc::exit_code(), 100);
}

class SmallHeapLoaderTest : public PlayerTest {
 protected:
  SmallHeapLoaderTest() { heap_kb_ = 4; }
};

TEST_F(SmallHeapLoaderTest, RefusesWhenTheHeapIsTooSmall) {
  modtest::ModuleBuilder patterns;
  patterns.orders[1] = 4;  // five patterns: 5 KB
  EXPECT_FALSE(Load(patterns, "patterns.mod"));
  driver::ResetDemo();
  pc::machine().reset(config());
  modtest::ModuleBuilder samples;
  samples.AddRampSample(1, 2000);
  samples.AddRampSample(2, 2000);  // 1 KB pattern + 4000 bytes of samples
  EXPECT_FALSE(Load(samples, "samples.mod"));
  EXPECT_EQ(state.Samples[0].length, 2000);
}

// Modules beyond the format's usual limits still load and keep every buffer whole.
TEST_F(LoaderTest, BeyondTheUsualLimits) {
  modtest::ModuleBuilder m;
  m.songLength = 200;               // more orders than the table holds
  m.orders[0] = 120;                // a pattern number above 99
  m.sample(1).lengthWords = 40000;  // 80000 bytes: more than a position reaches
  m.sample(1).data.assign(80000, 0);
  m.sample(1).data[65534] = 5;
  m.sample(1).data[65535] = 6;
  m.AddRampSample(2, 100);
  m.sample(2).loopStart = 40;  // words: starts at byte 80, 20 bytes of data left
  m.sample(2).loopLength = 30;
  m.AddRampSample(3, 100);
  m.sample(3).loopStart = 60;  // past the data: no loop
  m.sample(3).loopLength = 10;
  m.sample(4).finetune = 0x9C;  // the high nibble means nothing
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(state.SongLength, 128);
  EXPECT_EQ(state.MaxPattern, 120);
  EXPECT_NE(state.Patterns[120], nullptr);
  EXPECT_EQ(state.Samples[0].length, 65535);
  EXPECT_EQ(state.Samples[0].sampleData[65534], 5);
  EXPECT_EQ(state.Samples[1].sampleData[99], 99);  // the next sample starts in place
  EXPECT_EQ(state.Samples[1].looped, 1);
  EXPECT_EQ(state.Samples[1].loopStart, 80);
  EXPECT_EQ(state.Samples[1].loopLength, 20);
  EXPECT_EQ(state.Samples[1].length, 100);
  EXPECT_EQ(state.Samples[2].looped, 0);
  EXPECT_EQ(state.Samples[2].length, 100);
  EXPECT_EQ(state.Samples[3].finetune, 0xC);
}

}  // namespace
