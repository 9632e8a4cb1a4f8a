// The pattern effects, one behaviour at a time, through the sequencer.
#include <utility>
#include <vector>

#include "player/period_table.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "player/vibrato_table.h"
#include "player_fixture.h"

namespace {

using player::PeriodTable;
using player::state;

std::vector<std::pair<uint16_t, uint16_t>> rows;  // (order, row) at every row tick
void RecordRow(bool) {
  rows.emplace_back(player::SongPosition, player::SongRow);
}

uint32_t StepOfPeriod(int period) {
  return (uint32_t{state.StepTable.stepInt[period]} << 16) | state.StepTable.stepFrac[period];
}

// One module per test: sample 1 (volume 40, finetune 0), sample 2 (volume 50,
// finetune +7), sample 3 (volume 30, finetune -8), sample 4 (volume 60, finetune -1),
// all 4000 bytes; cells go into pattern 0 unless a test sets more orders.
class EffectTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    rows.clear();
    const struct { uint8_t volume, finetune; } samples[] = {{40, 0}, {50, 7}, {30, 8}, {60, 15}};
    int number = 1;
    for (const auto& s : samples) {
      modtest::Sample& sample = m.AddRampSample(number++, 4000);
      sample.volume = s.volume;
      sample.finetune = s.finetune;
    }
  }
  void Cell(int row, int ch, modtest::Cell cell, int pattern = 0) {
    m.SetCell(pattern, row, ch, cell);
  }
  void Start() {
    ASSERT_TRUE(Load(m));
    StartPlayback();
    player::MasterVolume = 64;
    state.rowTickHook = &RecordRow;
  }
  player::ChannelState& c(int ch = 0) { return state.Channels[ch]; }
  uint32_t Step(int ch = 0) { return (uint32_t{c(ch).stepInt} << 16) | c(ch).stepFrac; }
  modtest::ModuleBuilder m;
};

TEST_F(EffectTest, ArpeggioWalksThroughTheThreeNotes) {
  Cell(0, 0, {1, 856, 0x0, 0x47});
  Start();
  Ticks(1);
  EXPECT_EQ(Step(), StepOfPeriod(856));
  for (const int period : {678, 570, 856, 678, 570}) {
    Ticks(1);
    EXPECT_EQ(Step(), StepOfPeriod(period));
    EXPECT_EQ(c().period, 856);
  }
  Ticks(1);  // the next row tick strikes nothing: the step of tick 5 stays
  EXPECT_EQ(Step(), StepOfPeriod(570));
}

TEST_F(EffectTest, ArpeggioReadsThePeriodTableAsOneRun) {
  Cell(0, 0, {1, 113, 0x0, 0x12});  // B-3 of finetune 0: +1 is C-1 of finetune +1
  Cell(0, 1, {4, 120, 0x0, 0xF1});  // finetune -1 at A#3: +15 leaves the table
  Start();
  Ticks(2);
  EXPECT_EQ(Step(0), StepOfPeriod(PeriodTable[1][0]));
  // Past the last row the run starts again at row 0: index 15*36 + 34 + 15 - 576 = 13.
  EXPECT_EQ(Step(1), StepOfPeriod(PeriodTable[0][13]));
  Ticks(1);
  EXPECT_EQ(Step(0), StepOfPeriod(PeriodTable[1][1]));
  EXPECT_EQ(Step(1), StepOfPeriod(PeriodTable[15][35]));
}

TEST_F(EffectTest, PortamentosClampAt113And856) {
  Cell(0, 0, {2, 113, 0x1, 0x01});  // finetune +7, B-3: period 108
  Cell(0, 1, {3, 856, 0x2, 0x01});  // finetune -8, C-1: period 907
  Cell(0, 2, {1, 428, 0x1, 0x10});
  Cell(0, 3, {1, 428, 0x2, 0x10});
  Start();
  Ticks(1);
  EXPECT_EQ(c(0).period, 108);
  EXPECT_EQ(c(1).period, 907);
  Ticks(1);
  EXPECT_EQ(c(0).period, 113);
  EXPECT_EQ(c(1).period, 856);
  EXPECT_EQ(Step(1), StepOfPeriod(856));
  EXPECT_EQ(c(2).period, 428 - 16);
  EXPECT_EQ(c(3).period, 428 + 16);
  EXPECT_EQ(Step(2), StepOfPeriod(412));
  Ticks(4);
  EXPECT_EQ(c(2).period, 428 - 5 * 16);
  EXPECT_EQ(c(3).period, 428 + 5 * 16);
}

TEST_F(EffectTest, TonePortamentoSlidesToTheFinetuneZeroPeriod) {
  Cell(0, 0, {1, 428, 0, 0});
  Cell(1, 0, {2, 404, 0x3, 0x05});  // finetune +7 sample, but the target is 404
  Cell(2, 0, {0, 0, 0x3, 0x00});    // 300 slides on at the remembered speed
  Cell(3, 0, {0, 0, 0x5, 0x00});    // 500 too
  Start();
  Ticks(7);
  EXPECT_EQ(c().portaTarget, 404);
  EXPECT_EQ(c().period, 428);
  Ticks(3);
  EXPECT_EQ(c().period, 428 - 15);
  EXPECT_EQ(Step(), StepOfPeriod(413));
  Ticks(2);
  EXPECT_EQ(c().period, 404);  // reached, and held
  // Up again: a slide from below stops at the target too.
  c().period = 400;
  Ticks(2);
  EXPECT_EQ(c().period, 404);
  c().period = 390;
  Ticks(6);  // row 3 (500): ticks 1..5
  EXPECT_EQ(c().period, 404);
  EXPECT_EQ(c().portaSpeed, 5);
}

TEST_F(EffectTest, VibratoBendsTheStepNotThePeriod) {
  Cell(0, 0, {1, 428, 0x4, 0x8F});  // speed 8, depth 15
  Cell(1, 0, {0, 0, 0x4, 0x00});    // 400: remembered speed and depth
  Cell(2, 0, {0, 0, 0x6, 0x00});    // 600: the same, with a volume slide of 0
  Cell(3, 0, {0, 0, 0x0, 0x00});    // no effect
  Cell(4, 0, {0, 0, 0xE, 0x11});    // a pitch-setting event
  Start();
  Ticks(1);
  int pos = 0;
  for (int tick = 1; tick < 6 * 3; ++tick) {
    Ticks(1);
    if (tick % 6 == 0) continue;  // row ticks: no vibrato action
    const int delta = player::VibratoTable[pos] * 15 / 128;
    EXPECT_EQ(Step(), StepOfPeriod(428 + delta)) << tick;
    EXPECT_EQ(c().period, 428);
    pos = (pos + 8) & 63;
  }
  const uint32_t last = Step();
  EXPECT_NE(last, StepOfPeriod(428));
  Ticks(6);  // row 3 and its ticks
  EXPECT_EQ(Step(), last);
  Ticks(1);  // row 4: E11 sets the step from the plain period - 1
  EXPECT_EQ(Step(), StepOfPeriod(427));
}

TEST_F(EffectTest, TremoloSwingsAroundTheDefaultVolume) {
  Cell(0, 0, {1, 428, 0x7, 0x4F});  // speed 4, depth 15; default volume 40
  Start();
  Ticks(1);
  int pos = 0;
  for (int tick = 1; tick < 6; ++tick) {
    Ticks(1);
    int expected = 40 + player::VibratoTable[pos] * 15 / 64;
    expected = expected < 0 ? 0 : (expected > 64 ? 64 : expected);
    EXPECT_EQ(c().volume, expected) << tick;
    pos = (pos + 4) & 63;
  }
  EXPECT_EQ(c().volume, 64);  // 40 + 59 at the crest, held at 64
}

TEST_F(EffectTest, VolumeSlideNibbles) {
  const struct {
    uint8_t startVolume;
    uint8_t param;
    int16_t afterOneTick;
  } cases[] = {{30, 0x5F, 35}, {30, 0x05, 25}, {3, 0x05, 0}, {62, 0x50, 64}, {127, 0x00, 64}};
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << int(t.startVolume) << ", parameter " << std::hex
                                    << std::showbase << int(t.param));
    SetUp();
    Cell(0, 0, {1, 428, 0xC, t.startVolume});
    Cell(1, 0, {0, 0, 0xA, t.param});
    Start();
    Ticks(8);
    EXPECT_EQ(c().volume, t.afterOneTick) << std::hex << int{t.param};
  }
}

// Every volume slide clamps only in the direction it moves: down to 0 at the least,
// up to 64 at the most, so a slide down from a volume set above 64 starts from there.
TEST_F(EffectTest, VolumeSlidesClampInTheirOwnDirection) {
  const struct {
    const char* name;
    uint8_t startVolume;
    modtest::Cell slide;
    int ticks;  // after the row tick of the slide's row
    int16_t volume;
  } cases[] = {
      {"A0F from 127", 127, {0, 0, 0xA, 0x0F}, 1, 112},
      {"A0F from 127, all row", 127, {0, 0, 0xA, 0x0F}, 5, 52},
      {"A0F to 0", 20, {0, 0, 0xA, 0x0F}, 5, 0},
      {"A10 from 127", 127, {0, 0, 0xA, 0x10}, 1, 64},
      {"503 from 127", 127, {0, 0, 0x5, 0x03}, 2, 121},
      {"603 from 127", 127, {0, 0, 0x6, 0x03}, 2, 121},
      {"640 from 100", 100, {0, 0, 0x6, 0x40}, 1, 64},
      {"EB4 from 127", 127, {0, 0, 0xE, 0xB4}, 0, 123},
      {"EBF from 10", 10, {0, 0, 0xE, 0xBF}, 0, 0},
      {"EA0 from 127", 127, {0, 0, 0xE, 0xA0}, 0, 64},
      {"EA1 from 64", 64, {0, 0, 0xE, 0xA1}, 0, 64},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    SetUp();
    Cell(0, 0, {1, 428, 0xC, t.startVolume});
    Cell(1, 0, t.slide);
    Start();
    Ticks(1 + 6 + t.ticks);
    EXPECT_EQ(c().volume, t.volume) << t.name;
  }
}

TEST_F(EffectTest, SetVolumeHasNoUpperBound) {
  Cell(0, 0, {1, 428, 0xC, 0x7F});
  Start();
  Ticks(1);
  EXPECT_EQ(c().volume, 127);
  EXPECT_EQ(c().mixVolume, 127);
}

TEST_F(EffectTest, SampleOffsetMovesTheRunningNote) {
  Cell(0, 0, {1, 428, 0x9, 0x02});
  Cell(1, 0, {0, 0, 0x9, 0x0A});  // no note: moves the running sample
  Start();
  Ticks(1);
  EXPECT_EQ(c().pos, 0x200);
  c().posFrac = 0x1234;
  Ticks(6);
  EXPECT_EQ(c().pos, 0xA00);
  EXPECT_EQ(c().posFrac, 0x1234);
}

// B and D: where the next row tick goes, row by row in the same row.
TEST_F(EffectTest, PositionJumpAndPatternBreak) {
  const struct {
    const char* name;
    modtest::Cell ch0, ch1;
    uint8_t songLength;
    uint16_t order, row;  // where play goes on
  } cases[] = {
      {"B02", {0, 0, 0xB, 0x02}, {}, 4, 2, 0},
      {"B00 in the last order", {0, 0, 0xB, 0x00}, {}, 1, 0, 0},
      {"B = song length", {0, 0, 0xB, 0x04}, {}, 4, 0, 0},
      {"B beyond song length", {0, 0, 0xB, 0x09}, {}, 4, 9, 0},
      {"B to the last order entry", {0, 0, 0xB, 0x7F}, {}, 4, 127, 0},
      {"B past the order table", {0, 0, 0xB, 0x80}, {}, 4, 0, 0},
      {"D12", {0, 0, 0xD, 0x12}, {}, 4, 1, 12},
      {"D1F", {0, 0, 0xD, 0x1F}, {}, 4, 1, 25},
      {"D64: no such row", {0, 0, 0xD, 0x64}, {}, 4, 1, 0},
      {"D after B", {0, 0, 0xB, 0x03}, {0, 0, 0xD, 0x05}, 4, 3, 5},
      {"B after D", {0, 0, 0xD, 0x05}, {0, 0, 0xB, 0x03}, 4, 3, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    SetUp();
    m.songLength = t.songLength;
    Cell(10, 0, t.ch0);
    Cell(10, 1, t.ch1);
    Start();
    Ticks(1 + 10 * 6);
    EXPECT_EQ(rows.back(), std::make_pair(uint16_t{0}, uint16_t{10})) << t.name;
    Ticks(5);  // the row plays on to its end
    EXPECT_EQ(rows.size(), 11u) << t.name;
    Ticks(1);
    EXPECT_EQ(rows.back(), std::make_pair(t.order, t.row)) << t.name;
  }
}

// A jump beyond the song's last order plays on from there, order after order, to the
// end of the order table; after entry 127 play goes back to order 0.
TEST_F(EffectTest, PositionJumpPastTheSongsEndPlaysOnThroughTheOrderTable) {
  m.songLength = 2;
  for (int o = 124; o < 128; ++o) m.orders[o] = 1;  // pattern 1: empty rows
  Cell(0, 0, {0, 0, 0xF, 0x01});                    // speed 1: one tick a row
  Cell(0, 1, {0, 0, 0xB, 0x7C});
  Start();
  Ticks(1 + 64 * 4 + 1);
  std::vector<uint16_t> starts;  // the order at each row 0
  for (const auto& r : rows) {
    if (r.second == 0) starts.push_back(r.first);
  }
  EXPECT_EQ(starts, (std::vector<uint16_t>{0, 124, 125, 126, 127, 0}));
}

TEST_F(EffectTest, PatternLoopPlaysTheRowsAgain) {
  Cell(16, 2, {0, 0, 0xE, 0x60});
  Cell(31, 2, {0, 0, 0xE, 0x62});
  Start();
  Ticks(1 + 6 * (16 + 16 * 3));
  std::vector<uint16_t> played;
  for (const auto& r : rows) played.push_back(r.second);
  std::vector<uint16_t> expected;
  for (int r = 0; r < 16; ++r) expected.push_back(static_cast<uint16_t>(r));
  for (int pass = 0; pass < 3; ++pass) {
    for (int r = 16; r < 32; ++r) expected.push_back(static_cast<uint16_t>(r));
  }
  expected.push_back(32);
  EXPECT_EQ(played, expected);
  EXPECT_EQ(c(2).loopCount, -1);
}

TEST_F(EffectTest, PatternLoopFromRowZeroStaysInTheOrder) {
  m.songLength = 2;
  m.orders[1] = 1;
  Cell(0, 0, {0, 0, 0xE, 0x60});
  Cell(1, 0, {0, 0, 0xE, 0x61});
  Start();
  Ticks(1 + 6 * 4);
  EXPECT_EQ(rows,
            (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(EffectTest, NoteCut) {
  Cell(0, 0, {1, 428, 0xE, 0xC0});
  Cell(0, 1, {1, 428, 0xE, 0xC3});
  Cell(0, 2, {1, 428, 0xE, 0xC6});  // y >= Speed: never
  Start();
  Ticks(1);
  EXPECT_EQ(c(0).volume, 40);
  Ticks(1);
  EXPECT_EQ(c(0).volume, 0);
  EXPECT_EQ(c(1).volume, 40);
  Ticks(2);
  EXPECT_EQ(c(1).volume, 0);
  Ticks(2);
  EXPECT_EQ(c(2).volume, 40);
}

TEST_F(EffectTest, NoteDelayStartsTheNoteLaterOrNever) {
  Cell(0, 0, {1, 428, 0xE, 0xD2});
  Cell(0, 1, {2, 428, 0xE, 0xD0});  // ED0: never
  Cell(0, 2, {3, 428, 0xE, 0xD6});  // y >= Speed: never
  Cell(0, 3, {4, 0, 0xE, 0xD1});    // no note: only the volume
  Start();
  Ticks(1);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(c(ch).active, 0) << ch;
  EXPECT_EQ(c(1).volume, 50);
  EXPECT_EQ(c(3).volume, 60);
  Ticks(2);
  EXPECT_EQ(c(0).active, 1);
  EXPECT_EQ(c(0).period, 428);
  Ticks(3);
  for (int ch = 1; ch < 4; ++ch) EXPECT_EQ(c(ch).active, 0) << ch;
}

TEST_F(EffectTest, RetriggerStartsTheNoteAgain) {
  Cell(0, 0, {1, 428, 0xE, 0x92});
  Cell(0, 1, {1, 0, 0xE, 0x92});    // no note: volume only
  Cell(0, 2, {1, 428, 0xE, 0x90});  // E90: no retrigger
  Start();
  Ticks(1);
  const auto moveAll = [&] {
    for (int ch = 0; ch < 3; ++ch) {
      c(ch).pos = 99;
      c(ch).volume = 1;
    }
  };
  moveAll();
  Ticks(1);  // tick 1
  EXPECT_EQ(c(0).pos, 99);
  Ticks(1);  // tick 2
  EXPECT_EQ(c(0).pos, 0);
  EXPECT_EQ(c(0).volume, 40);
  EXPECT_EQ(c(1).pos, 99);
  EXPECT_EQ(c(1).volume, 40);
  moveAll();
  Ticks(2);  // tick 4
  EXPECT_EQ(c(0).pos, 0);
  EXPECT_EQ(c(2).pos, 99);
  EXPECT_EQ(c(2).volume, 1);
}

TEST_F(EffectTest, FinePortamentoAndFineVolume) {
  Cell(0, 0, {1, 428, 0xE, 0x1F});
  Cell(0, 1, {1, 113, 0xE, 0x1F});  // below 113: no clamp
  Cell(0, 2, {1, 428, 0xE, 0xA9});
  Cell(0, 3, {1, 428, 0xE, 0xB9});
  Cell(1, 2, {0, 0, 0xE, 0xAF});  // 49 + 15: 64
  Cell(1, 3, {0, 0, 0xE, 0xBF});  // 31 - 15 = 16
  Cell(2, 2, {0, 0, 0xE, 0xA1});  // held at 64
  Cell(2, 3, {0, 0, 0xE, 0xBF});  // held at 0
  Start();
  Ticks(1);
  EXPECT_EQ(c(0).period, 413);
  EXPECT_EQ(Step(0), StepOfPeriod(413));
  EXPECT_EQ(c(1).period, 98);
  EXPECT_EQ(c(2).volume, 49);
  EXPECT_EQ(c(3).volume, 31);
  Ticks(6);
  EXPECT_EQ(c(2).volume, 64);
  EXPECT_EQ(c(3).volume, 16);
  Ticks(6);
  EXPECT_EQ(c(2).volume, 64);
  EXPECT_EQ(c(3).volume, 1);
}

TEST_F(EffectTest, PeriodsOutsideTheStepTable) {
  for (int r = 0; r < 64; ++r) {
    Cell(r, 0, {r == 0 ? 1 : 0, static_cast<uint16_t>(r == 0 ? 856 : 0), 0xE, 0x2F});
    Cell(r, 1, {r == 0 ? 1 : 0, static_cast<uint16_t>(r == 0 ? 113 : 0), 0xE, 0x1F});
  }
  Start();
  Ticks(1 + 6 * 63);
  EXPECT_EQ(c(0).period, 856 + 64 * 15);
  EXPECT_EQ(Step(0), StepOfPeriod(1023));  // above 1023: the lowest pitch of the table
  EXPECT_EQ(c(1).period, 113 - 64 * 15);
  EXPECT_EQ(Step(1), 0u);  // below 0: no advance
}

TEST_F(EffectTest, PatternDelayStretchesTheRow) {
  Cell(3, 0, {0, 0, 0xE, 0xE2});
  Cell(3, 1, {0, 0, 0xF, 0x02});  // a later speed change in the same row is undone
  Start();
  Ticks(1 + 3 * 6);
  EXPECT_EQ(player::SongRow, 3);
  EXPECT_EQ(player::Speed, 2);  // 6 x 3 = 18, then F02 from channel 1
  Ticks(1);
  EXPECT_EQ(player::SongRow, 3);
  Ticks(1);
  EXPECT_EQ(player::SongRow, 4);  // the row lasted two ticks: F02 wins within the row
  EXPECT_EQ(player::Speed, 6);    // restored at the next row tick
  Ticks(6);
  EXPECT_EQ(player::SongRow, 5);
}

TEST_F(EffectTest, PatternDelayAloneLastsSpeedTimesYPlusOne) {
  Cell(3, 0, {0, 0, 0xE, 0xE2});
  Start();
  Ticks(1 + 3 * 6);
  EXPECT_EQ(player::SongRow, 3);
  Ticks(17);
  EXPECT_EQ(player::SongRow, 3);
  Ticks(1);
  EXPECT_EQ(player::SongRow, 4);
  EXPECT_EQ(player::Speed, 6);
}

TEST_F(EffectTest, SpeedAndTempo) {
  Cell(0, 0, {0, 0, 0xF, 0x1F});
  Cell(0, 1, {0, 0, 0xF, 0x20});
  Start();
  Ticks(1);
  EXPECT_EQ(player::Speed, 31);
  EXPECT_EQ(state.SamplesPerTick, 300 * 125 / 32);
  EXPECT_EQ(state.TickCountdown, 1171);
}

}  // namespace
