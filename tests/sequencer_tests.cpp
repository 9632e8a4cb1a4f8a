// The sequencer: the start state, orders and rows, speed, notes, samples and volumes.
#include <string>
#include <utility>
#include <vector>

#include "player/period_table.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "player_fixture.h"

namespace {

using player::PeriodTable;
using player::state;

// Every row tick as (order, pattern, row, order started).
struct RowEvent {
  uint16_t order, pattern, row;
  bool orderStarted;
  bool operator==(const RowEvent&) const = default;
};
std::vector<RowEvent> rows;
void RecordRow(bool orderStarted) {
  rows.push_back({player::SongPosition, player::SongPattern, player::SongRow, orderStarted});
}

class SequencerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    rows.clear();
    m.AddRampSample(1, 4000).volume = 40;
    m.AddRampSample(2, 2000).volume = 20;
    m.sample(2).finetune = 8;  // -8
  }
  void Start() {
    ASSERT_TRUE(Load(m));
    StartPlayback();
    state.rowTickHook = &RecordRow;
  }
  player::ChannelState& channel(int ch) { return state.Channels[ch]; }
  modtest::ModuleBuilder m;
};

TEST_F(SequencerTest, StartStateAndFirstTick) {
  m.songLength = 2;
  m.orders[0] = 3;
  Start();
  EXPECT_EQ(player::SongPosition, 0xFFFF);
  EXPECT_EQ(player::SongRow, 63);
  EXPECT_EQ(player::Speed, 6);
  EXPECT_EQ(state.Tick, 5);
  EXPECT_EQ(state.TickCountdown, 1);
  EXPECT_EQ(channel(2).endPos, 0xFFFF);
  EXPECT_EQ(channel(2).loopCount, -1);
  Ticks(1);
  EXPECT_EQ(player::SongPosition, 0);
  EXPECT_EQ(player::SongPattern, 3);
  EXPECT_EQ(player::SongRow, 0);
  EXPECT_EQ(state.Tick, 0);
  EXPECT_EQ(state.TickCountdown, 300);
  EXPECT_EQ(rows, (std::vector<RowEvent>{{0, 3, 0, true}}));
  ASSERT_FALSE(pc::trace_lines().empty());
  EXPECT_NE(pc::trace_lines().back().find(" order 0 3"), std::string::npos);
}

TEST_F(SequencerTest, OrdersAdvanceAndTheSongStartsAgain) {
  m.songLength = 3;
  m.orders = {2, 0, 1};
  Start();
  Ticks(1 + 64 * 6 * 3);
  std::vector<RowEvent> starts;
  for (const RowEvent& r : rows) {
    if (r.orderStarted) starts.push_back(r);
  }
  EXPECT_EQ(starts, (std::vector<RowEvent>{
                        {0, 2, 0, true}, {1, 0, 0, true}, {2, 1, 0, true}, {0, 2, 0, true}}));
  EXPECT_EQ(rows.size(), 64u * 3 + 1);
  EXPECT_EQ(rows[1], (RowEvent{0, 2, 1, false}));
}

TEST_F(SequencerTest, SongOfOneOrderRepeatsIt) {
  Start();
  Ticks(1 + 64 * 6 * 2);
  EXPECT_EQ(rows[64], (RowEvent{0, 0, 0, true}));
  EXPECT_EQ(rows[128], (RowEvent{0, 0, 0, true}));
}

TEST_F(SequencerTest, SpeedOneAndZeroMakeEveryTickARowTick) {
  for (const uint8_t speed : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "speed " << int(speed));
    SetUp();
    m.SetCell(0, 0, 0, {1, 428, 0xF, speed});
    m.SetCell(0, 1, 1, {1, 428, 0x1, 0x10});  // portamento up: a tick action only
    Start();
    Ticks(3);
    EXPECT_EQ(player::SongRow, 2) << int{speed};
    EXPECT_EQ(channel(1).period, 428) << int{speed};
  }
}

TEST_F(SequencerTest, SampleWithoutNoteSetsVolumeAndNextSample) {
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 1, 0, {2, 0, 0, 0});
  m.SetCell(0, 2, 0, {0, 856, 0, 0});
  Start();
  Ticks(1);
  channel(0).pos = 100;
  Ticks(6);  // row 1: the running note goes on
  EXPECT_EQ(channel(0).volume, 20);
  EXPECT_EQ(channel(0).pos, 100);
  EXPECT_EQ(channel(0).sample, 0);
  EXPECT_EQ(channel(0).period, 428);
  EXPECT_EQ(channel(0).sampleData, state.Samples[0].sampleData);
  Ticks(6);  // row 2: a note alone strikes sample 2 (finetune -8)
  EXPECT_EQ(channel(0).sample, 1);
  EXPECT_EQ(channel(0).pos, 0);
  EXPECT_EQ(channel(0).period, 907);
  EXPECT_EQ(channel(0).portaTarget, 856);
  EXPECT_EQ(channel(0).endPos, 2000);
  EXPECT_EQ(channel(0).sampleData, state.Samples[1].sampleData);
}

TEST_F(SequencerTest, NoteWithoutSampleRestartsLastSampleAtPresentVolume) {
  m.SetCell(0, 0, 0, {1, 428, 0xC, 0x10});
  m.SetCell(0, 1, 0, {0, 214, 0, 0});
  Start();
  Ticks(1);
  channel(0).pos = 55;
  Ticks(6);
  EXPECT_EQ(channel(0).pos, 0);
  EXPECT_EQ(channel(0).volume, 0x10);
  EXPECT_EQ(channel(0).period, 214);
  EXPECT_EQ(channel(0).note, 24);
  const uint32_t step = (uint32_t{channel(0).stepInt} << 16) | channel(0).stepFrac;
  EXPECT_EQ(step, (uint32_t{state.StepTable.stepInt[214]} << 16) | state.StepTable.stepFrac[214]);
}

TEST_F(SequencerTest, ToneportamentoNoteGlidesInsteadOfStriking) {
  for (const uint8_t effect : {0x3, 0x5}) {
    SCOPED_TRACE(testing::Message() << "effect " << int(effect));
    SetUp();
    m.SetCell(0, 0, 0, {1, 428, 0, 0});
    m.SetCell(0, 1, 0, {2, 214, effect, 0});
    Start();
    Ticks(1);
    channel(0).pos = 77;
    channel(0).volume = 3;
    Ticks(6);
    EXPECT_EQ(channel(0).pos, 77);
    EXPECT_EQ(channel(0).period, 428);
    EXPECT_EQ(channel(0).portaTarget, 214);
    EXPECT_EQ(channel(0).sample, 1);
    EXPECT_EQ(channel(0).volume, 20);
    EXPECT_EQ(channel(0).sampleData, state.Samples[0].sampleData);
    EXPECT_EQ(channel(0).active, 1);
  }
}

TEST_F(SequencerTest, MixVolumeFollowsMasterVolumeAtTheNextTick) {
  m.SetCell(0, 0, 0, {1, 428, 0xC, 64});
  m.SetCell(0, 0, 1, {1, 0, 0xC, 64});  // volume without a note: not active
  Start();
  player::MasterVolume = 32;
  Ticks(1);
  EXPECT_EQ(channel(0).mixVolume, 32);
  EXPECT_EQ(channel(1).mixVolume, 0);
  player::MasterVolume = 64;
  EXPECT_EQ(channel(0).mixVolume, 32);
  Ticks(1);
  EXPECT_EQ(channel(0).mixVolume, 64);
}

TEST_F(SequencerTest, NoteDelayTakesOnlyTheVolumeAtTheRowTick) {
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 1, 0, {2, 856, 0xE, 0xD3});
  Start();
  Ticks(7);
  EXPECT_EQ(channel(0).volume, 20);
  EXPECT_EQ(channel(0).sample, 0);
  EXPECT_EQ(channel(0).period, 428);
  Ticks(2);  // tick 2
  EXPECT_EQ(channel(0).period, 428);
  Ticks(1);  // tick 3: struck
  EXPECT_EQ(channel(0).sample, 1);
  EXPECT_EQ(channel(0).period, 907);
}

}  // namespace
