#include <algorithm>
#include <vector>

#include "platform/pc.h"
#include "player/player_state.h"
#include "player_fixture.h"
#include "sound/device_control.h"
#include "sound/dsp.h"
#include "sound/exit_cleanup.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"
#include "sound/step_table.h"
#include "sound/timer_control.h"
#include "stuck_dsp.h"

namespace {

using sound::state;

class DeviceTest : public PlayerTest {
 protected:
  int CountWrites(uint16_t port, uint8_t value) {
    const auto& log = pc::machine().port_log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const pc::PortAccess& a) {
      return a.write && a.port == port && a.value == value;
    }));
  }
  int CountReads(uint16_t port) {
    const auto& log = pc::machine().port_log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const pc::PortAccess& a) {
      return !a.write && a.port == port;
    }));
  }
  // Lets virtual time pass in small steps, as a foreground that waits would.
  void Run(double seconds) {
    const int64_t end = pc::now_ns() + static_cast<int64_t>(seconds * 1e9);
    while (pc::now_ns() < end) pc::charge_ns(std::min<int64_t>(end - pc::now_ns(), 100'000));
  }
  bool LoadSong() {
    modtest::ModuleBuilder m;
    m.AddRampSample(1, 4000);
    for (int row = 0; row < 64; row += 4) m.SetCell(0, row, 0, {1, 428, 0, 0});
    return Load(m);
  }
};

TEST(StepTableTest, EntriesAtTheMixingRate) {
  const struct {
    uint16_t rate;
    uint16_t period;
    uint16_t stepInt, stepFrac;
  } cases[] = {
      {15000, 856, 0, 18101}, {15000, 428, 0, 36206}, {15000, 113, 2, 6059},
      {15000, 108, 2, 12412},  // 32841 * 65536 needs 32 bits
      {15000, 1, 236, 29866}, {15000, 0, 0, 0},       {44000, 108, 0, 48915},
      {8000, 428, 1, 2351},   {8000, 1, 443, 23232},
  };
  for (const auto& t : cases) {
    driver::ResetDemo();
    sound::state.MixRate = t.rate;
    sound::BuildStepTable();
    EXPECT_EQ(player::state.StepTable.stepInt[t.period], t.stepInt) << t.rate << " " << t.period;
    EXPECT_EQ(player::state.StepTable.stepFrac[t.period], t.stepFrac) << t.rate << " " << t.period;
  }
}

TEST(FromBcdTest, PackedDigits) {
  const uint8_t cases[][2] = {{0x00, 0}, {0x09, 9}, {0x10, 10}, {0x19, 19}, {0x59, 59}, {0x99, 99}};
  for (const auto& c : cases) EXPECT_EQ(sound::FromBcd(c[0]), c[1]) << int{c[0]};
}

TEST_F(DeviceTest, OpenDeviceByKind) {
  player::MasterVolume = 3;
  EXPECT_TRUE(sound::OpenDevice(0, 0x378));
  EXPECT_EQ(state.DeviceKind, 0);
  EXPECT_EQ(state.OutputPort, 0x378);
  EXPECT_EQ(player::MasterVolume, 64);

  player::MasterVolume = 3;
  EXPECT_FALSE(sound::OpenDevice(7, 0x220));
  EXPECT_EQ(state.DeviceKind, 0);
  EXPECT_EQ(player::MasterVolume, 64);

  EXPECT_TRUE(sound::OpenDevice(1, 0x220));
  EXPECT_EQ(state.DeviceKind, 1);
  EXPECT_EQ(state.OutputPort, 0x220);
  EXPECT_EQ(state.DspWritePort, 0x22C);
  EXPECT_EQ(sound::cleanup.resetPort, 0x226);
  EXPECT_EQ(sound::cleanup.readPort, 0x22A);
  EXPECT_EQ(sound::cleanup.statusPort, 0x22E);
}

TEST_F(DeviceTest, SoundBlasterWithoutCardFailsAfter101Pulses) {
  pc::machine().set_port_logging(true);
  const int64_t t0 = pc::now_ns();
  EXPECT_FALSE(sound::OpenDevice(1, 0x240));
  EXPECT_EQ(state.DeviceKind, 1);
  EXPECT_EQ(state.OutputPort, 0);
  EXPECT_EQ(sound::cleanup.resetPort, 0);
  EXPECT_EQ(CountWrites(0x246, 1), 101);
  EXPECT_EQ(CountWrites(0x246, 0), 101);
  EXPECT_EQ(CountReads(0x24A), 101);
  EXPECT_NEAR((pc::now_ns() - t0) / 1e6, 202, 1);
}

TEST_F(DeviceTest, StartMusicOnTheSoundBlaster) {
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  ASSERT_TRUE(LoadSong());
  pc::machine().set_port_logging(true);
  const pc::InterruptHandler bios = pc::machine().vector(8);
  ASSERT_TRUE(sound::StartMusic(15000));
  EXPECT_EQ(state.MixRate, 15000);
  EXPECT_EQ(player::state.SamplesPerTick, 300);
  EXPECT_EQ(player::state.BaseSamplesPerTick, 300);
  EXPECT_EQ(player::state.StepTable.stepFrac[428], 36206);
  EXPECT_EQ(player::SongPosition, 0xFFFF);
  EXPECT_EQ(state.SavedTimerVector, bios);
  EXPECT_EQ(pc::machine().vector(8), &sound::SbSampleHandler);
  EXPECT_TRUE(machine_device<pc::SbDsp>().speaker_on());
  // Divisor 79, low byte first, then the latch command; no mode byte.
  std::vector<std::pair<uint16_t, uint8_t>> timer;
  for (const auto& a : pc::machine().port_log()) {
    if (a.write && (a.port == 0x40 || a.port == 0x43)) timer.emplace_back(a.port, a.value);
  }
  EXPECT_EQ(timer, (std::vector<std::pair<uint16_t, uint8_t>>{{0x40, 79}, {0x40, 0}, {0x43, 0}}));
  pc::machine().set_port_logging(false);

  Run(0.1);  // the new count starts at the end of the BIOS period (up to 55 ms)
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 79u);
  // One direct-output command and one data byte per interrupt.
  pc::machine().set_port_logging(true);
  const uint16_t row = player::SongRow;
  Run(1.0);
  EXPECT_NEAR(CountWrites(0x22C, 0x10), 1193182.0 / 79, 1);
  EXPECT_EQ(CountWrites(0x20, 0x20), CountWrites(0x22C, 0x10));
  EXPECT_EQ(player::SongPosition, 0);
  EXPECT_NEAR(player::SongRow - row, 50.0 / 6, 0.7);  // 50 ticks a second at speed 6
}

TEST_F(DeviceTest, RateLimitsByKind) {
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  const pc::InterruptHandler bios = pc::machine().vector(8);
  EXPECT_FALSE(sound::StartMusic(44001));
  EXPECT_EQ(state.MixRate, 44001);
  EXPECT_EQ(pc::machine().vector(8), bios);
  EXPECT_EQ(machine_device<pc::Pit>().pending_period_ticks(), 0u);
  EXPECT_FALSE(machine_device<pc::SbDsp>().speaker_on());
  EXPECT_TRUE(sound::StartMusic(44000));
  EXPECT_EQ(machine_device<pc::Pit>().pending_period_ticks(), 1193182u / 44000);
  sound::StopMusic();

  ASSERT_TRUE(sound::OpenDevice(0, 0x378));
  EXPECT_TRUE(sound::StartMusic(60000));
  EXPECT_EQ(pc::machine().vector(8), &sound::DacSampleHandler);
  EXPECT_EQ(player::state.SamplesPerTick, 1200);
  sound::StopMusic();
  EXPECT_FALSE(sound::StartMusic(0));  // nothing can be clocked at 0 Hz
}

// A DSP that answers its reset but then never takes a byte: every wait on its busy bit
// gives up after kDspWritePolls polls. Starting the music fails as for a card that is
// not there; a sample interrupt loses its sample and the song moves on.
TEST_F(DeviceTest, ADspThatTakesNoByteEndsInTheCardFailureInsteadOfWaiting) {
  pc::MachineConfig config = this->config();
  config.sb_port.reset();
  pc::DeviceList devices = pc::devices_for(config);
  devices.push_back(std::make_unique<testutil::StuckDsp>(0x220));
  pc::machine().reset(config, std::move(devices));
  testutil::StuckDsp& dsp = machine_device<testutil::StuckDsp>();
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  ASSERT_TRUE(LoadSong());
  const pc::InterruptHandler bios = pc::machine().vector(8);
  EXPECT_EQ(state.dspGaveUp, 0);

  pc::machine().set_port_logging(true);
  const pc::time_ns t0 = pc::now_ns();
  EXPECT_FALSE(sound::StartMusic(15000));
  EXPECT_EQ(state.dspGaveUp, 1);
  EXPECT_EQ(CountReads(0x22C), sound::kDspWritePolls);
  EXPECT_LT(pc::now_ns() - t0, 2'000'000);  // a millisecond of polls
  EXPECT_EQ(dsp.bytes_taken, 0);
  EXPECT_EQ(pc::machine().vector(8), bios);
  EXPECT_EQ(state.musicRunning, 0);

  // The handler on its own, as a tick would run it.
  state.DspWritePort = 0x22C;
  StartPlayback();
  pc::machine().port_log().clear();
  sound::SbSampleHandler();
  EXPECT_EQ(CountReads(0x22C), sound::kDspWritePolls);  // one wait: no data without its command
  EXPECT_EQ(dsp.bytes_taken, 0);
  EXPECT_EQ(CountWrites(0x20, 0x20), 1);
  EXPECT_EQ(player::SongPosition, 0);  // the first tick ran
}

TEST_F(DeviceTest, StopMusicGivesBackTimerVectorAndClock) {
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  ASSERT_TRUE(LoadSong());
  const pc::InterruptHandler bios = pc::machine().vector(8);
  ASSERT_TRUE(sound::StartMusic(15000));
  Run(3.0);
  // The DOS clock stood still while the music owned the timer interrupt.
  const pc::DosTime frozen = pc::dos_get_time();
  EXPECT_EQ(frozen.second, 0);
  pc::machine().set_port_logging(true);
  sound::StopMusic();
  EXPECT_EQ(pc::machine().vector(8), bios);
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(),
            65536u);                    // the 79-tick period ended meanwhile
  EXPECT_EQ(CountWrites(0x226, 1), 1);  // the DSP is reset
  const pc::RtcTime rtc = pc::rtc_read_time();
  const pc::RtcDate rtcDate = pc::rtc_read_date();
  const pc::DosTime time = pc::dos_get_time();
  const pc::DosDate date = pc::dos_get_date();
  EXPECT_EQ(time.hour, sound::FromBcd(rtc.hour));
  EXPECT_EQ(time.minute, sound::FromBcd(rtc.minute));
  EXPECT_EQ(time.second, sound::FromBcd(rtc.second));
  EXPECT_EQ(time.second, 3);
  EXPECT_EQ(time.hundredths, 0);
  EXPECT_EQ(date.year, sound::FromBcd(rtcDate.century) * 100 + sound::FromBcd(rtcDate.year));
  EXPECT_EQ(date.month, sound::FromBcd(rtcDate.month));
  EXPECT_EQ(date.day, sound::FromBcd(rtcDate.day));
}

TEST_F(DeviceTest, PauseAndResumeMaskTheTimerInterrupt) {
  ASSERT_TRUE(sound::OpenDevice(0, 0x378));
  ASSERT_TRUE(LoadSong());
  pc::outp(0x21, 0xB8);
  ASSERT_TRUE(sound::StartMusic(15000));
  Run(0.2);
  sound::PauseMusic();
  sound::PauseMusic();
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0xB9);
  const uint16_t row = player::SongRow;
  pc::AudioSource* dac = machine_device<pc::PortDac>().audio_source();
  dac->events.clear();
  Run(0.5);
  EXPECT_TRUE(dac->events.empty());
  EXPECT_EQ(player::SongRow, row);
  sound::ResumeMusic();
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0xB8);
  Run(0.5);
  EXPECT_NE(player::SongRow, row);
  EXPECT_FALSE(dac->events.empty());
  sound::ResumeMusic();
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0xB8);
}

}  // namespace
