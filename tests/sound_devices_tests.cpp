// The Sound Blaster's DSP and the port DAC as devices: reset, busy writes, levels, versions
// and an absent card.
#include <vector>

#include "machine_fixture.h"

namespace {

constexpr uint16_t kBase = 0x220;
constexpr uint16_t kReset = kBase + pc::kSbReset;
constexpr uint16_t kRead = kBase + pc::kSbReadData;
constexpr uint16_t kWrite = kBase + pc::kSbWrite;
constexpr uint16_t kStatus = kBase + pc::kSbReadStatus;

using SoundDevicesTest = MachineTest;

pc::AudioSource* source(const char* name) {
  for (pc::AudioSource* s : pc::audio_sources()) {
    if (s->name == name) return s;
  }
  return nullptr;
}

void dsp_write(uint8_t value) {
  while (pc::inp(kWrite) & 0x80) {
  }
  pc::outp(kWrite, value);
}

TEST_F(SoundDevicesTest, ResetAnswersOnlyAfterThePulseAndItsDelay) {
  // Without a pulse there is nothing to read.
  EXPECT_EQ(pc::inp(kStatus) & 0x80, 0);
  EXPECT_NE(pc::inp(kRead), pc::kDspReady);
  pc::outp(kReset, 0);  // 0 alone is no pulse
  pc::charge_ns(100'000);
  EXPECT_EQ(pc::inp(kStatus) & 0x80, 0);

  pc::outp(kReset, 1);
  pc::charge_ns(3'000);
  pc::outp(kReset, 0);
  const pc::time_ns pulse_end = pc::now_ns();
  int status_reads = 0;
  while ((pc::inp(kStatus) & 0x80) == 0) ++status_reads;
  const pc::time_ns ready = pc::now_ns() - pulse_end;
  EXPECT_GE(ready, pc::kDspResetDelay_ns);
  EXPECT_LE(ready, pc::kDspResetDelay_ns + pc::costs::kPortAccess_ns);
  EXPECT_GT(status_reads, 10);
  EXPECT_EQ(pc::inp(kRead), pc::kDspReady);
  EXPECT_EQ(pc::inp(kStatus) & 0x80, 0);  // the byte was taken
}

TEST_F(SoundDevicesTest, ResetAsTheProgramDoesItWithMillisecondWaits) {
  pc::outp(kReset, 1);
  pc::delay_ms(1);
  pc::outp(kReset, 0);
  pc::delay_ms(1);
  EXPECT_EQ(pc::inp(kRead), pc::kDspReady);
}

TEST_F(SoundDevicesTest, WritePortIsBusyBrieflyAfterEachByte) {
  EXPECT_EQ(pc::inp(kWrite) & 0x80, 0);
  pc::outp(kWrite, 0xD3);
  EXPECT_NE(pc::inp(kWrite) & 0x80, 0);
  pc::charge_ns(5'000);
  EXPECT_EQ(pc::inp(kWrite) & 0x80, 0);
}

TEST_F(SoundDevicesTest, WritePortIsBusyWhileTheResetLineIsHighAndTakesNoByte) {
  pc::outp(kWrite, 0xD1);  // speaker on
  pc::outp(kReset, 1);
  pc::outp(kReset, 1);  // held high: still in reset
  pc::charge_ns(1'000'000);
  EXPECT_NE(pc::inp(kWrite) & 0x80, 0);
  pc::outp(kWrite, 0xD3);  // ignored
  pc::outp(kReset, 0);
  EXPECT_EQ(pc::inp(kWrite) & 0x80, 0);
  // The byte written in reset did not count: the next command takes its argument.
  pc::outp(kWrite, 0x10);
  pc::charge_ns(5'000);
  pc::outp(kWrite, 0x40);
  EXPECT_EQ(machine_device<pc::SbDsp>().dac_level(), 0x40);
}

TEST_F(SoundDevicesTest, DirectDacAndSpeakerMakeAudioEvents) {
  pc::AudioSource* sb = source("sb");
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->level, 0x80);
  struct Step {
    std::vector<uint8_t> bytes;
    int event_level;  // -1: no event
    bool speaker;
    uint8_t dac;
  };
  const Step steps[] = {
      {{0x10, 0x40}, -1, false, 0x40},  // the speaker is off: not heard
      {{0xD1}, 0x40, true, 0x40},
      {{0x10, 0xC0}, 0xC0, true, 0xC0},
      {{0x10, 0xC0}, -1, true, 0xC0},  // the same level again
      {{0x40, 0x10}, -1, true, 0xC0},  // time constant: its argument 0x10 is no command
      {{0xD3}, 0x80, false, 0xC0},
      {{0x10, 0x20}, -1, false, 0x20},
      {{0xD1}, 0x20, true, 0x20},
      {{0x14, 0x10, 0x10}, -1, true, 0x20},  // DMA output: its two length bytes are no commands
      {{0xE4, 0x10}, -1, true, 0x20},        // the test byte: 0x10 is its argument
      {{0x10, 0x60}, 0x60, true, 0x60},      // and direct output goes on after them
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
    sb->events.clear();
    for (const uint8_t b : step.bytes) dsp_write(b);
    EXPECT_EQ(machine_device<pc::SbDsp>().speaker_on(), step.speaker);
    EXPECT_EQ(machine_device<pc::SbDsp>().dac_level(), step.dac);
    if (step.event_level < 0) {
      EXPECT_TRUE(sb->events.empty());
    } else {
      ASSERT_EQ(sb->events.size(), 1u);
      EXPECT_EQ(sb->events[0].level, step.event_level);
      EXPECT_EQ(sb->events[0].t, pc::now_ns());
    }
  }
  // A reset silences the card: speaker off, DAC back to the middle.
  sb->events.clear();
  pc::outp(kReset, 1);
  pc::outp(kReset, 0);
  EXPECT_FALSE(machine_device<pc::SbDsp>().speaker_on());
  EXPECT_EQ(machine_device<pc::SbDsp>().dac_level(), 0x80);
  ASSERT_EQ(sb->events.size(), 1u);
  EXPECT_EQ(sb->events[0].level, 0x80);
}

TEST_F(SoundDevicesTest, VersionAndSpeakerStatusAnswers) {
  dsp_write(0xE1);
  EXPECT_EQ(pc::inp(kRead), 2);
  EXPECT_EQ(pc::inp(kRead), 1);
  dsp_write(0xD8);
  EXPECT_EQ(pc::inp(kRead), 0x00);
  dsp_write(0xD1);
  dsp_write(0xD8);
  EXPECT_NE(pc::inp(kStatus) & 0x80, 0);
  EXPECT_EQ(pc::inp(kRead), 0xFF);
}

TEST_F(SoundDevicesTest, PortDacTakesEachByteAsItsLevel) {
  pc::AudioSource* dac = source("dac");
  ASSERT_NE(dac, nullptr);
  ASSERT_NE(pc::machine().device<pc::PortDac>(), nullptr);
  pc::outp(0x378, 0x90);
  const pc::time_ns t = pc::now_ns();
  pc::outp(0x378, 0x90);
  pc::outp(0x378, 0x10);
  ASSERT_EQ(dac->events.size(), 2u);
  EXPECT_EQ(dac->events[0].level, 0x90);
  EXPECT_EQ(dac->events[0].t, t);
  EXPECT_EQ(dac->events[1].level, 0x10);
  EXPECT_EQ(machine_device<pc::PortDac>().level(), 0x10);
}

class NoSoundDevicesTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.sb_port.reset();
    c.dac_port = 0x3BC;
    return c;
  }
};

TEST_F(NoSoundDevicesTest, AbsentCardReadsAsOpenBus) {
  EXPECT_EQ(pc::machine().device<pc::SbDsp>(), nullptr);
  EXPECT_EQ(pc::inp(kStatus), 0xFF);
  pc::outp(kReset, 1);
  pc::outp(kReset, 0);
  pc::delay_ms(1);
  EXPECT_EQ(pc::inp(kRead), 0xFF);
  const auto sources = pc::audio_sources();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0]->name, "dac");
  pc::outp(0x378, 0x11);
  EXPECT_TRUE(sources[0]->events.empty());
  pc::outp(0x3BC, 0x11);
  EXPECT_EQ(machine_device<pc::PortDac>().level(), 0x11);
}

TEST_F(SoundDevicesTest, OtherBasePort) {
  pc::MachineConfig c;
  c.sb_port = 0x240;
  c.dac_port.reset();
  pc::machine().reset(c);
  pc::outp(0x246, 1);
  pc::outp(0x246, 0);
  pc::delay_ms(1);
  EXPECT_EQ(pc::inp(0x24A), pc::kDspReady);
  EXPECT_EQ(pc::audio_sources().size(), 1u);
  EXPECT_EQ(pc::machine().device<pc::PortDac>(), nullptr);
}

}  // namespace
