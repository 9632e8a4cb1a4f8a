// The speakers' signal: step levels to 16-bit samples by averaging, devices summed.
#include <gtest/gtest.h>

#include <vector>

#include "host/speaker_mix.h"
#include "machine_fixture.h"
#include "platform/gus.h"

namespace {

struct Step {
  pc::time_ns t;
  uint8_t level;
};

// At 1000 Hz each output sample covers one millisecond.
std::vector<int32_t> resample(uint8_t start, const std::vector<Step>& steps, pc::time_ns end) {
  host::BoxResampler r(1000, start);
  std::vector<int32_t> out;
  for (const Step& s : steps) r.step(s.t, s.level, out);
  r.advance_to(end, out);
  return out;
}

TEST(BoxResampler, AveragesTheLevelOverEachSample) {
  const struct {
    const char* what;
    uint8_t start;
    std::vector<Step> steps;
    pc::time_ns end;
    std::vector<int32_t> expected;
  } cases[] = {
      {"silence", 0x80, {}, 3'000'000, {0, 0, 0}},
      {"extremes", 0xFF, {{1'000'000, 0x00}}, 2'000'000, {127 * 256, -128 * 256}},
      // A quarter at 0, three quarters at 255: (-128 / 4 + 127 * 3 / 4) * 256.
      {"step inside a sample", 0x00, {{250'000, 0xFF}}, 1'000'000, {16192}},
      // Steps over several samples and back within one.
      {"pulse", 0x80, {{1'500'000, 0x90}, {1'600'000, 0x80}}, 3'000'000, {0, 410, 0}},
      // An incomplete sample is not given out yet.
      {"incomplete", 0x90, {}, 1'999'999, {4096}},
      // A step at an earlier time than the last counts at the last.
      {"late event", 0x80, {{800'000, 0xA0}, {700'000, 0x80}}, 1'000'000, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resample(c.start, c.steps, c.end), c.expected);
  }
}

TEST(BoxResampler, PiecewiseAdvancesGiveTheSameSamples) {
  host::BoxResampler whole(48000, 0x80);
  host::BoxResampler pieces(48000, 0x80);
  std::vector<int32_t> a, b;
  pc::time_ns t = 0;
  for (int i = 0; i < 500; ++i) {
    t += 66'667;  // a 15 kHz device
    whole.step(t, static_cast<uint8_t>(i * 37), a);
    pieces.step(t, static_cast<uint8_t>(i * 37), b);
    if (i % 7 == 0) pieces.advance_to(t + 5'000, b);
  }
  whole.advance_to(t + 1'000'000, a);
  pieces.advance_to(t + 1'000'000, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(whole.samples_done(), (t + 1'000'000) * 48000 / 1'000'000'000);
}

using SpeakerMixTest = MachineTest;

TEST_F(SpeakerMixTest, DevicesAreSummedWithClippingOnBothChannels) {
  std::vector<pc::AudioSource*> sources = pc::audio_sources();
  ASSERT_EQ(sources.size(), 2u);  // Sound Blaster and port DAC by default
  host::SpeakerMix mix(1000);
  for (pc::AudioSource* s : sources) {
    s->events = {{1'000'000, 0xFF}, {2'000'000, 0x00}, {3'000'000, 0xA0}};
  }
  sources[1]->events.push_back({3'000'000, 0x80});
  std::vector<int16_t> stereo;
  mix.drain(4'000'000, stereo);
  const std::vector<int16_t> expected = {0, 0, 32767, 32767, -32768, -32768, 8192, 8192};
  EXPECT_EQ(stereo, expected);
  // Taken events are gone; the last level carries on.
  EXPECT_TRUE(sources[0]->events.empty());
  EXPECT_EQ(sources[0]->level, 0xA0);
  stereo.clear();
  mix.drain(5'000'000, stereo);
  EXPECT_EQ(stereo, (std::vector<int16_t>{8192, 8192}));
}

// The wavetable card playing a constant on voice 0, panned full left, and nothing
// else: the speakers get the card's level on the left, silence on the right.
class SpeakerMixCardTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.sb_port.reset();
    c.dac_port.reset();
    c.gus_port = kCard;
    return c;
  }
  static constexpr uint16_t kCard = 0x240;
  static void write8(uint8_t reg, uint8_t value) {
    pc::outp(kCard + pc::gus::kRegisterSelect, reg);
    pc::outp(kCard + pc::gus::kDataHigh, value);
  }
  static void write16(uint8_t reg, uint16_t value) {
    pc::outp(kCard + pc::gus::kRegisterSelect, reg);
    pc::outpw(kCard + pc::gus::kDataLow, value);
  }
  static void play_constant() {
    for (uint32_t a = 0; a < 64; ++a) {
      write16(pc::gus::kRegDramLow, static_cast<uint16_t>(a));
      write8(pc::gus::kRegDramHigh, 0);
      pc::outp(kCard + pc::gus::kDramData, 0x40);
    }
    write8(pc::gus::kRegReset, pc::gus::kResetRun | pc::gus::kResetDacEnable);
    write8(pc::gus::kRegActiveVoices, 13);
    pc::outp(kCard + pc::gus::kVoiceSelect, 0);
    write16(pc::gus::kRegFrequency, 0x0400);
    write16(pc::gus::kRegStartHigh, 0);
    write16(pc::gus::kRegStartLow, 0);
    write16(pc::gus::kRegEndHigh, 0);
    write16(pc::gus::kRegEndLow, 60 << 9);
    write16(pc::gus::kRegAddressHigh, 0);
    write16(pc::gus::kRegAddressLow, 0);
    write16(pc::gus::kRegVolume, 0xF000);  // gain 1/2
    write8(pc::gus::kRegPan, 0);
    write8(pc::gus::kRegVoiceControl, pc::gus::kVoiceLoop);
  }
};

TEST_F(SpeakerMixCardTest, CardStreamsReachTheSpeakersInStereoAtTheSpeakersRate) {
  // The same play drained every step and every eighth step.
  pc::time_ns start = 0;
  const auto run = [&](int drain_every) {
    pc::machine().reset(config());
    host::SpeakerMix mix(48000);
    play_constant();
    start = pc::now_ns();
    std::vector<int16_t> out;
    for (int i = 1; i <= 40; ++i) {
      pc::charge_ns(2'345'678);  // drains that do not fall on frame edges
      if (i % drain_every == 0) mix.drain(pc::now_ns(), out);
    }
    return out;
  };
  const std::vector<int16_t> a = run(8);
  const std::vector<int16_t> b = run(1);
  EXPECT_EQ(a, b);  // the cut into drains does not change the sound
  ASSERT_EQ(a.size(), 2 * static_cast<size_t>(pc::now_ns() * 48000 / 1'000'000'000));
  const size_t first = 2 * static_cast<size_t>((start + 1'000'000) * 48000 / 1'000'000'000);
  for (size_t i = first; i < a.size(); i += 2) {
    ASSERT_EQ(a[i], 0x40 * 256 / 2) << i;  // byte x 256, at gain 1/2
    ASSERT_EQ(a[i + 1], 0) << i;
  }
}

}  // namespace
