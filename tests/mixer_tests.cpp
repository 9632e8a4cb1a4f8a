// The software mixer: output bytes, sample positions, loops and ends, the tick's place, and
// the handlers' port writes.
#include <array>
#include <vector>

#include "player/player_state.h"
#include "player_fixture.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"

namespace {

using player::state;

// Channels set by hand; the tick is kept away unless a test wants it.
class MixerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    StartPlayback();
    state.TickCountdown = 10000;
  }
  void Play(int ch, const int8_t* data, uint16_t endPos, uint16_t mixVolume, uint32_t step = 0) {
    player::ChannelState& c = state.Channels[ch];
    c.sampleData = data;
    c.pos = 0;
    c.posFrac = 0;
    c.endPos = endPos;
    c.dataLength = endPos;
    c.mixVolume = mixVolume;
    c.stepInt = static_cast<uint16_t>(step >> 16);
    c.stepFrac = static_cast<uint16_t>(step);
    c.active = 1;
  }
  player::ChannelState& c(int ch = 0) { return state.Channels[ch]; }
};

TEST_F(MixerTest, OutputBytes) {
  static const int8_t k7F[1] = {0x7F};
  static const int8_t k80[1] = {-128};
  static const int8_t kMinus1[1] = {-1};
  const struct {
    const char* name;
    const int8_t* data[4];
    uint16_t volume[4];
    uint8_t out;
  } cases[] = {
      {"silence", {k7F, k7F, k7F, k7F}, {0, 0, 0, 0}, 0x80},
      {"one channel 0x7F at 64", {k7F, k7F, k7F, k7F}, {64, 0, 0, 0}, 0x9F},
      {"four at -128", {k80, k80, k80, k80}, {64, 64, 64, 64}, 0x00},
      {"four at 0x7F", {k7F, k7F, k7F, k7F}, {64, 64, 64, 64}, 0xFF},
      {"sum -1", {kMinus1, k7F, k7F, k7F}, {1, 0, 0, 0}, 0x7F},
      {"volume 0xC0 acts as -64", {k7F, k7F, k7F, k7F}, {0xC0, 0, 0, 0}, 0x60},
      {"high byte of the volume ignored", {k7F, k7F, k7F, k7F}, {0x140, 0, 0, 0}, 0x9F},
      // 4 x 127 x 127 = 64516 wraps to -1020.
      {"sum wraps at 16 bits", {k7F, k7F, k7F, k7F}, {127, 127, 127, 127}, 0x7C},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    for (int ch = 0; ch < 4; ++ch) Play(ch, t.data[ch], 1, t.volume[ch]);
    EXPECT_EQ(sound::MixSample(), t.out) << t.name;
  }
}

TEST_F(MixerTest, StepZeroHoldsThePosition) {
  static const int8_t data[4] = {0, 0x40, 0, 0};
  Play(0, data, 4, 64);
  c().pos = 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sound::MixSample(), 0x90);
  EXPECT_EQ(c().pos, 1);
}

TEST_F(MixerTest, PositionAdvancesWithCarryThenEnds) {
  std::array<int8_t, 100> data{};
  data[2] = 0x40;
  Play(0, data.data(), 100, 64, 0x0000'C000);  // 0.75 bytes per sample
  const std::vector<uint8_t> expected = {0x80, 0x80, 0x80, 0x90,
                                         0x80};  // positions 0, 0.75, 1.5, 2.25, 3
  for (const uint8_t e : expected) EXPECT_EQ(sound::MixSample(), e);
  EXPECT_EQ(c().pos, 3);
  EXPECT_EQ(c().posFrac, 0xC000);
}

TEST_F(MixerTest, LoopOvershootLandsOnLoopStartWithTheOldFraction) {
  std::array<int8_t, 20> data{};
  state.Samples[4] = {20, 10, 10, 0, 64, 1, data.data(), 0, 0, 0};
  Play(0, data.data(), 20, 64, 0x0003'8000);  // 3.5 bytes per sample
  c().sample = 4;
  c().pos = 19;
  c().posFrac = 0x4000;
  sound::MixSample();  // 19.25 + 3.5 = 22.75: past the end by 2.75 bytes
  EXPECT_EQ(c().pos, 10);
  EXPECT_EQ(c().posFrac, 0xC000);
  EXPECT_EQ(c().active, 1);
  EXPECT_EQ(c().stepInt, 3);
}

TEST_F(MixerTest, OneShotEndSilencesTheChannel) {
  std::array<int8_t, 4> data = {0x40, 0x40, 0x40, 0x40};
  state.Samples[0] = {4, 0, 0, 0, 64, 0, data.data(), 0, 0, 0};
  Play(0, data.data(), 4, 64, 0x0001'0000);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sound::MixSample(), 0x90);
  EXPECT_EQ(c().active, 0);
  EXPECT_EQ(c().mixVolume, 0);
  EXPECT_EQ(c().stepInt, 0);
  EXPECT_EQ(c().stepFrac, 0);
  EXPECT_EQ(c().pos, 0);
  EXPECT_EQ(c().sampleData, data.data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sound::MixSample(), 0x80);
  EXPECT_EQ(c().pos, 0);
}

TEST_F(MixerTest, PositionPastTheEndIsMixedOnceAsSilence) {
  std::array<int8_t, 16> data{};
  data.fill(0x40);
  state.Samples[0] = {16, 4, 12, 0, 64, 1, data.data(), 0, 0, 0};
  Play(0, data.data(), 16, 64, 0x0001'0000);
  c().pos = 0x0A00;  // as a sample-offset effect leaves it, far past the data
  EXPECT_EQ(sound::MixSample(), 0x80);
  EXPECT_EQ(c().pos, 4);  // the loop start
  EXPECT_EQ(sound::MixSample(), 0x90);
}

// A position at or past endPos but still inside the sample's data reads that data:
// the data behind a loop that ends early, reached by a sample offset or by the loop
// start of a sample that tone portamento switched to.
TEST_F(MixerTest, PositionPastTheEndInsideTheDataIsMixedOnce) {
  const struct {
    const char* name;
    modtest::Cell cell;  // channel 0, row 0
    uint8_t firstMixed;  // the output byte of the first interrupt
    uint8_t secondMixed;
  } cases[] = {
      // 9xx to byte 512, past the loop end at 256: byte 512 (0x40), then the loop start.
      {"sample offset", {1, 428, 0x9, 0x02}, 0x90, 0x80},
      // Beyond the data (1024 bytes): silence once, then the loop start.
      {"sample offset past the data", {1, 428, 0x9, 0x08}, 0x80, 0x80},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    SetUp();
    modtest::ModuleBuilder m;
    m.sample(1).lengthWords = 512;
    m.sample(1).data.assign(1024, 0);
    m.sample(1).data[512] = 0x40;
    m.sample(1).loopStart = 0;
    m.sample(1).loopLength = 128;  // loop end at byte 256
    m.SetCell(0, 0, 0, t.cell);
    ASSERT_TRUE(Load(m));
    StartPlayback();
    player::MasterVolume = 64;
    EXPECT_EQ(sound::MixSample(), t.firstMixed) << t.name;
    EXPECT_LT(c().pos, 256) << t.name;
    EXPECT_EQ(sound::MixSample(), t.secondMixed) << t.name;
  }
}

TEST_F(MixerTest, ToneportamentoSwitchReadsTheOldDataAtTheNewLoopStart) {
  // Sample 1 loops over its first 16 bytes of 1024; sample 2 loops from byte 600.
  // After the switch the old data plays on from byte 600 at every loop restart.
  modtest::ModuleBuilder m;
  m.sample(1).lengthWords = 512;
  m.sample(1).data.assign(1024, 0);
  m.sample(1).data[600] = 0x40;
  m.sample(1).loopStart = 0;
  m.sample(1).loopLength = 8;
  m.sample(2).lengthWords = 400;
  m.sample(2).loopStart = 300;
  m.sample(2).loopLength = 50;
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 1, 0, {2, 428, 0x3, 0});
  ASSERT_TRUE(Load(m));
  StartPlayback();
  player::MasterVolume = 64;
  for (int i = 0; i < 6 * 300; ++i) sound::MixSample();  // row 0
  sound::MixSample();                                    // row 1: the switch
  ASSERT_EQ(c().sample, 1);
  // Within a few samples the old loop end comes and the position goes to 600.
  int mixed_600 = 0;
  for (int i = 0; i < 40; ++i) {
    const bool at_600 = c().pos == 600;
    const uint8_t out = sound::MixSample();
    if (at_600) {
      EXPECT_EQ(out, 0x90) << i;
      ++mixed_600;
    }
  }
  EXPECT_GT(mixed_600, 0);
}

TEST_F(MixerTest, LoopDecisionFollowsTheChannelsSample) {
  // Tone portamento changed `sample` to a looped one while the old data plays.
  std::array<int8_t, 8> oldData{};
  state.Samples[0] = {8, 0, 0, 0, 64, 0, oldData.data(), 0, 0, 0};
  state.Samples[1] = {40, 30, 10, 0, 64, 1, player::kSilence, 0, 0, 0};
  Play(0, oldData.data(), 8, 64, 0x0001'0000);
  c().sample = 1;
  c().pos = 7;
  sound::MixSample();
  EXPECT_EQ(c().pos, 30);  // the new sample's loop start, past the old data's end
  EXPECT_EQ(c().active, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sound::MixSample(), 0x80);
}

TEST_F(MixerTest, TickRunsBeforeTheSampleOfItsInterrupt) {
  modtest::ModuleBuilder m;
  m.sample(1).lengthWords = 1000;
  m.sample(1).data.assign(2000, 0x40);
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 0, 1, {0, 0, 0xF, 0x02});
  ASSERT_TRUE(Load(m));
  StartPlayback();
  player::MasterVolume = 64;
  EXPECT_EQ(sound::MixSample(), 0x90);  // the first interrupt runs the first tick
  EXPECT_EQ(player::SongPosition, 0);
  for (int i = 1; i < 300; ++i) sound::MixSample();
  EXPECT_EQ(state.Tick, 0);
  sound::MixSample();  // the 301st interrupt: tick 1
  EXPECT_EQ(state.Tick, 1);
  for (int i = 0; i < 300; ++i) sound::MixSample();
  EXPECT_EQ(player::SongRow, 1);  // speed 2
}

class MixerPortTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    sound::state.OutputPort = 0x220;
    sound::state.DspWritePort = 0x22C;
    pc::machine().set_port_logging(true);
  }
};

TEST_F(MixerPortTest, DacHandlerWritesOneByteThenEndOfInterrupt) {
  sound::state.OutputPort = 0x378;
  sound::DacSampleHandler();
  const auto& log = pc::machine().port_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].write && log[0].port == 0x378 && log[0].value == 0x80);
  EXPECT_TRUE(log[1].write && log[1].port == 0x20 && log[1].value == 0x20);
  EXPECT_EQ(machine_device<pc::PortDac>().level(), 0x80);
}

TEST_F(MixerPortTest, SbHandlerSendsDirectOutputCommandAndData) {
  static const int8_t data[1] = {0x7F};
  Play(0, data, 1, 64);
  sound::SbSampleHandler();
  std::vector<std::pair<uint16_t, int>> writes;  // (port, value) of the writes
  bool polled_before_each_write = true;
  const auto& log = pc::machine().port_log();
  for (size_t i = 0; i < log.size(); ++i) {
    if (!log[i].write) continue;
    writes.emplace_back(log[i].port, log[i].value);
    if (log[i].port == 0x22C && (i == 0 || log[i - 1].write || log[i - 1].port != 0x22C)) {
      polled_before_each_write = false;
    }
  }
  EXPECT_EQ(writes,
            (std::vector<std::pair<uint16_t, int>>{{0x22C, 0x10}, {0x22C, 0x9F}, {0x20, 0x20}}));
  EXPECT_TRUE(polled_before_each_write);
  EXPECT_EQ(machine_device<pc::SbDsp>().dac_level(), 0x9F);
}

}  // namespace
