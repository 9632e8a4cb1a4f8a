#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "irvplay/run.h"
#include "platform/gus.h"
#include "player_fixture.h"
#include "sound/device_control.h"
#include "sound/gus_driver.h"
#include "sound/gus_tick.h"

namespace {

using namespace sound;

constexpr uint16_t kCardPort = 0x240;
constexpr int64_t kMs = 1'000'000;

// A machine with the wavetable card at 0x240 and no other sound device, the card
// opened as the player's output.
class GusDriverTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_TRUE(OpenDevice(kDeviceUltraSound, kCardPort));
  }
  pc::MachineConfig config() const override {
    pc::MachineConfig c = PlayerTest::config();
    c.sb_port.reset();
    c.dac_port.reset();
    c.gus_port = kCardPort;
    return c;
  }
  pc::GusCard& card() { return machine_device<pc::GusCard>(); }

  // A voice register as the card reads it back.
  static uint16_t VoiceRegister(int voice, uint8_t reg) {
    GusSelectVoice(static_cast<uint8_t>(voice));
    pc::outp(kCardPort + kGusRegisterSelect, static_cast<uint8_t>(reg | pc::gus::kRegRead));
    const uint8_t low = pc::inp(kCardPort + kGusData16);
    return static_cast<uint16_t>(low | pc::inp(kCardPort + kGusData8) << 8);
  }
  static uint8_t VoiceControl(int voice) {
    GusSelectVoice(static_cast<uint8_t>(voice));
    pc::outp(kCardPort + kGusRegisterSelect, pc::gus::kRegRead | kGusVoiceControl);
    return pc::inp(kCardPort + kGusData8);
  }
  // Runs the machine until the first tick has played (the timer takes its 50 Hz
  // after the period it was counting when StartMusic set it).
  static void RunToFirstTick() {
    for (int i = 0; i < 200 && player::SongPosition == 0xFFFF; ++i) pc::charge_ns(kMs / 2);
    ASSERT_EQ(player::SongPosition, 0);
  }
  // A whole byte address of a register pair (0x02, 0x04 or 0x0A).
  static uint32_t VoiceAddress(int voice, uint8_t reg) {
    const uint32_t high = VoiceRegister(voice, reg) & 0x1FFF;
    const uint32_t low = VoiceRegister(voice, static_cast<uint8_t>(reg + 1));
    return high << 7 | low >> 9;
  }
};

// The card register writes in the machine's port log, in order.
struct RegisterWrite {
  int voice;
  uint8_t reg;
  uint16_t value;
};
std::vector<RegisterWrite> LoggedRegisterWrites() {
  std::vector<RegisterWrite> writes;
  int voice = 0;
  uint8_t reg = 0;
  bool low_pending = false;
  uint8_t low = 0;
  for (const pc::PortAccess& a : pc::machine().port_log()) {
    if (!a.write) continue;
    if (a.port == kCardPort + kGusVoiceSelect) voice = a.value;
    if (a.port == kCardPort + kGusRegisterSelect) reg = a.value;
    if (a.port == kCardPort + kGusData16) {
      low = a.value;
      low_pending = true;
      continue;
    }
    if (a.port == kCardPort + kGusData8) {
      writes.push_back(
          {voice, reg, static_cast<uint16_t>(low_pending ? low | a.value << 8 : a.value)});
    }
    low_pending = false;
  }
  return writes;
}

// ---- conversions ----

TEST_F(GusDriverTest, VolumeAndPeriodBecomeTheCardsValues) {
  struct Case {
    uint16_t volume, value;
  };
  for (const Case c : {Case{0, 0},
                       {1, 0xAA00 + 0x230},
                       {15, 0xAA00 + 15 * 0x230},
                       {16, 0xAA00 + 0x2300},
                       {32, 0xAA00 + 0x3400},
                       {48, 0xAA00 + 0x3C00},
                       {58, 0xAA00 + 0x3FC0},
                       {64, 0xAA00 + 0x3FC0 + 6 * 0x48},
                       {65, 0xAA00},
                       {255, 0xAA00}}) {
    GusSelectVoice(2);
    GusSetVolume(c.volume);
    EXPECT_EQ(VoiceRegister(2, kGusVolume), c.value) << c.volume;
  }
  GusOutputRate = kGusRate_hz;
  struct PeriodCase {
    uint16_t period, value;
  };
  for (const PeriodCase c : {PeriodCase{428, 190}, {856, 94}, {113, 724}}) {
    GusSelectVoice(1);
    GusSetPeriod(c.period);
    EXPECT_EQ(VoiceRegister(1, kGusFrequency), c.value) << c.period;
  }
  GusSetPeriod(0);  // keeps the frequency
  EXPECT_EQ(VoiceRegister(1, kGusFrequency), 724);
}

TEST_F(GusDriverTest, AddressSplitsIntoTheRegisterPair) {
  GusSelectVoice(0);
  GusSetAddress(kGusCurrent, 16);
  EXPECT_EQ(VoiceRegister(0, kGusCurrent), 0);
  EXPECT_EQ(VoiceRegister(0, kGusCurrent + 1), 0x2000);
  GusSetAddress(kGusEnd, 0xABCDE);
  EXPECT_EQ(VoiceAddress(0, kGusEnd), 0xABCDEu);
}

// ---- detection ----

TEST_F(PlayerTest, UltraSoundDetectionNeedsTheCard) {
  // The fixture's machine has the Sound Blaster and the DAC, no wavetable card.
  EXPECT_FALSE(OpenDevice(kDeviceUltraSound, kCardPort));
  EXPECT_EQ(sound::state.DeviceKind, kDeviceUltraSound);
}

// The short waits of the reset read the timer; on a machine without one they give up
// after a bounded number of readings, and the card's memory test decides.
TEST_F(PlayerTest, UltraSoundDetectionEndsWithoutATimer) {
  pc::DeviceList devices;
  devices.push_back(std::make_unique<pc::Pic>());
  devices.push_back(std::make_unique<pc::GusCard>(kCardPort));
  pc::machine().reset(config(), std::move(devices));
  pc::machine().set_port_logging(true);
  const pc::time_ns t0 = pc::now_ns();
  EXPECT_TRUE(GusDetect(kCardPort));
  const auto& log = pc::machine().port_log();
  const auto timer_reads = std::count_if(
      log.begin(), log.end(), [](const pc::PortAccess& a) { return !a.write && a.port == 0x40; });
  // 3001 + 32 waits, each a first reading and at most 100 more, two bytes a reading.
  EXPECT_LE(timer_reads, (3001 + 32) * 101 * 2);
  EXPECT_LT(pc::now_ns() - t0, 10'000'000'000);
}

TEST_F(GusDriverTest, DetectionAtAnotherPortFails) {
  EXPECT_FALSE(GusDetect(0x260));
  EXPECT_TRUE(GusDetect(kCardPort));
}

// ---- the upload ----

TEST_F(GusDriverTest, SamplesLieBackToBackAfterSixteenSilentBytes) {
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 100).loopStart = 10;  // words: loop bytes 20..59
  m.sample(1).loopLength = 20;
  m.AddRampSample(2, 30);  // one-shot
  for (auto& b : m.sample(2).data) b = static_cast<int8_t>(-b);
  // sample 3 empty
  m.AddRampSample(4, 10).loopLength = 1;  // a one-word loop does not loop
  EXPECT_EQ(card().dram_byte(0), 0x42);   // detection's test byte
  ASSERT_TRUE(Load(m));

  for (uint32_t a = 0; a < 16; ++a) EXPECT_EQ(card().dram_byte(a), 0) << a;
  struct Case {
    int slot;
    uint32_t start, loopStart, end;
    uint8_t looped;
  };
  for (const Case c :
       {Case{0, 16, 36, 75, 1}, {1, 116, 116, 145, 0}, {2, 0, 0, 0, 0}, {3, 146, 146, 155, 0}}) {
    const player::SampleInfo& s = player::state.Samples[c.slot];
    EXPECT_EQ(s.dramStart, c.start) << c.slot;
    EXPECT_EQ(s.dramLoopStart, c.loopStart) << c.slot;
    EXPECT_EQ(s.dramEnd, c.end) << c.slot;
    EXPECT_EQ(s.looped, c.looped) << c.slot;
  }
  EXPECT_EQ(DramNext, 156u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(static_cast<int8_t>(card().dram_byte(16 + i)), m.sample(1).data[i]) << i;
  }
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(static_cast<int8_t>(card().dram_byte(116 + i)), m.sample(2).data[i]) << i;
  }
  EXPECT_EQ(card().dram_byte(146 + 9), 9);
}

TEST_F(GusDriverTest, ASampleLongerThanTheTransferBufferGoesUpWhole) {
  modtest::ModuleBuilder m;
  constexpr int kBytes = 80000;
  modtest::Sample& s = m.sample(1);
  s.lengthWords = kBytes / 2;
  s.data.resize(kBytes);
  for (int i = 0; i < kBytes; ++i) s.data[i] = static_cast<int8_t>(i * 7 + i / 251);
  m.AddRampSample(2, 4);
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(player::state.Samples[0].dramEnd, 16u + kBytes - 1);
  EXPECT_EQ(player::state.Samples[1].dramStart, 16u + kBytes);
  int wrong = 0;
  for (int i = 0; i < kBytes; ++i)
    wrong += static_cast<int8_t>(card().dram_byte(16 + i)) != s.data[i];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(card().dram_byte(16 + kBytes + 3), 3);
}

TEST_F(GusDriverTest, SamplesBeyondTheCardsMemoryAreRefusedBeforeAnyUpload) {
  modtest::ModuleBuilder m;
  for (int n = 1; n <= 9; ++n) m.sample(n).lengthWords = 0xFFFF;  // 9 x 131070 bytes
  modtest::WriteFile("big.mod", m.Bytes());
  EXPECT_FALSE(player::LoadModule("big.mod"));
  EXPECT_EQ(card().dram_byte(0), 0x42);  // not even the silent bytes were written

  std::ostringstream out, err;
  const int status = irvplay::run({(modtest::TempFolder() / "big.mod").string(), "--device", "gus",
                                   "--wav", (modtest::TempFolder() / "big.wav").string()},
                                  out, err);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.str().find("1179630"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("1048560"), std::string::npos) << err.str();
}

// ---- playing ----

// One looped sample per channel at the volumes given, at speed 1 so every tick is a row.
modtest::ModuleBuilder FourVoices(const std::vector<uint8_t>& volumes) {
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 2000).loopLength = 1000;
  for (int ch = 0; ch < 4; ++ch) m.SetCell(0, 0, ch, {1, 428, 0xC, volumes[ch]});
  return m;
}

TEST_F(GusDriverTest, ANoteProgramsItsVoiceAndTheTickItsVolume) {
  ASSERT_TRUE(Load(FourVoices({64, 48, 32, 16})));
  ASSERT_TRUE(StartMusic(0));
  RunToFirstTick();
  const player::SampleInfo& s = player::state.Samples[0];
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(VoiceControl(v) & (pc::gus::kVoiceLoop | pc::gus::kVoiceStopped), pc::gus::kVoiceLoop)
        << v;
    EXPECT_EQ(VoiceAddress(v, kGusLoopStart), s.dramLoopStart);
    EXPECT_EQ(VoiceAddress(v, kGusEnd), s.dramEnd + 1);  // the card stops before its end
    EXPECT_EQ(VoiceRegister(v, kGusFrequency), 190);
    EXPECT_EQ(VoiceRegister(v, kGusVolume), GusVolumeOf(std::vector{64, 48, 32, 16}[v]));
    EXPECT_EQ(VoiceRegister(v, kGusPanPosition) >> 8, GusPan[v]);
  }
  StopMusic();
}

TEST_F(GusDriverTest, SampleOffsetRestartsTheVoiceEvenPastTheSampleEnd) {
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 300);
  m.SetCell(0, 0, 0, {1, 428, 0x9, 2});  // 512 bytes in: past the end
  ASSERT_TRUE(Load(m));
  pc::machine().set_port_logging(true);
  ASSERT_TRUE(StartMusic(0));
  RunToFirstTick();
  pc::machine().set_port_logging(false);
  // The last writes to voice 0's current address and control: 512 bytes in, play once.
  uint32_t high = 0, low = 0xFFFF, control = 0xFF;
  for (const RegisterWrite& w : LoggedRegisterWrites()) {
    if (w.voice != 0) continue;
    if (w.reg == kGusCurrent) high = w.value;
    if (w.reg == kGusCurrent + 1) low = w.value;
    if (w.reg == kGusVoiceControl) control = w.value;
  }
  EXPECT_EQ(high << 7 | low >> 9, 16u + 512);
  EXPECT_EQ(control, kGusPlayOnce);
  // Past its end the card stops the voice at once; nothing beyond it sounds.
  EXPECT_EQ(VoiceControl(0) & pc::gus::kVoiceStopped, pc::gus::kVoiceStopped);
  StopMusic();
}

TEST_F(GusDriverTest, TempoSetsTheTickRate) {
  struct Case {
    uint8_t tempo;
    double ticks_per_second;
  };
  for (const Case c : {Case{125, 50}, {150, 60}, {32, 12.8}, {47, 18.8}, {255, 102}}) {
    driver::ResetDemo();
    ASSERT_TRUE(OpenDevice(kDeviceUltraSound, kCardPort));
    modtest::ModuleBuilder m;
    m.SetCell(0, 0, 0, {0, 0, 0xF, 1});
    m.SetCell(0, 0, 1, {0, 0, 0xF, c.tempo});
    ASSERT_TRUE(Load(m));
    static int rows;
    rows = 0;
    player::state.rowTickHook = [](bool) { ++rows; };
    ASSERT_TRUE(StartMusic(0));
    pc::charge_ns(1000 * kMs);
    const int before = rows;
    pc::charge_ns(5000 * kMs);
    EXPECT_NEAR((rows - before) / 5.0, c.ticks_per_second, 0.25) << int{c.tempo};
    StopMusic();
    player::state.rowTickHook = nullptr;
  }
}

TEST_F(GusDriverTest, PauseSilencesTheVoicesWhileTheyRunOnAndResumeRestoresThem) {
  ASSERT_TRUE(Load(FourVoices({64, 40, 20, 10})));
  ASSERT_TRUE(StartMusic(0));
  pc::charge_ns(100 * kMs);
  PauseMusic();
  std::vector<uint32_t> positions;
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(VoiceRegister(v, kGusVolume), 0) << v;
    positions.push_back(VoiceAddress(v, kGusCurrent));
  }
  pc::charge_ns(50 * kMs);
  for (int v = 0; v < 4; ++v) {
    EXPECT_NE(VoiceAddress(v, kGusCurrent), positions[v]) << v;
    EXPECT_EQ(VoiceRegister(v, kGusVolume), 0) << v;  // no tick while paused
  }
  ResumeMusic();
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(VoiceRegister(v, kGusVolume), GusVolumeOf(player::state.Channels[v].mixVolume)) << v;
    EXPECT_NE(VoiceRegister(v, kGusVolume), 0) << v;
  }
  StopMusic();
}

// The card path runs the same sequencer and effects: after the same ticks the
// channels hold the same notes, periods, volumes and effect memories.
TEST_F(GusDriverTest, TheCardTickLeavesTheChannelsAsTheMixerTickDoes) {
  modtest::ModuleBuilder m;
  m.AddRampSample(1, 400).finetune = 3;
  m.AddRampSample(2, 200).loopLength = 50;
  const std::vector<modtest::Cell> cells = {
      {1, 428, 0x0, 0x47}, {2, 320, 0x4, 0x38}, {1, 214, 0x7, 0x46}, {2, 0, 0xA, 0x02},
      {0, 160, 0x3, 0x08}, {0, 0, 0x6, 0x03},   {1, 0, 0x9, 0x01},   {2, 500, 0x1, 0x03},
      {0, 0, 0xE, 0x93},   {1, 856, 0xE, 0xD2}, {0, 0, 0x2, 0x05},   {2, 340, 0xE, 0x12},
      {0, 0, 0xF, 0x90},   {1, 190, 0x5, 0x21}, {0, 0, 0xE, 0xC3},   {2, 113, 0xC, 0x30}};
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 4; ++ch) m.SetCell(0, row, ch, cells[(row * 4 + ch * 5) % cells.size()]);
  }
  ASSERT_TRUE(Load(m));
  const auto run = [&](const player::TickOps& ops) {
    for (player::ChannelState& c : player::state.Channels) c = {.sampleData = player::kSilence};
    StartPlayback();
    GusOutputRate = kGusRate_hz;
    player::TickOutput = &ops;
    std::vector<int> seen;
    for (int t = 0; t < 6 * 64; ++t) {
      player::ProcessTick();
      for (const player::ChannelState& c : player::state.Channels) {
        seen.insert(seen.end(), {c.period, c.volume, c.note, c.sample, c.mixVolume, c.vibratoPos,
                                 c.tremoloPos, c.portaTarget, c.active});
      }
      seen.insert(seen.end(), {player::SongRow, player::Speed, player::state.Tick});
    }
    return seen;
  };
  const std::vector<int> mixer = run(player::kMixerTickOps);
  const std::vector<int> gus = run(kGusTickOps);
  EXPECT_EQ(mixer, gus);
}

}  // namespace
