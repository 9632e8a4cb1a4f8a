// The speakers' signal: step levels to 16-bit samples by averaging, devices summed.
#include <gtest/gtest.h>

#include <vector>

#include "host/speaker_mix.h"
#include "machine_fixture.h"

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

}  // namespace
