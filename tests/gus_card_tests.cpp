#include <cmath>
#include <cstdlib>
#include <vector>

#include "machine_fixture.h"
#include "platform/device_table.h"

namespace {

using namespace pc::gus;

constexpr uint16_t kBase = 0x240;
constexpr uint16_t kFullStep = 0x0400;        // one byte per frame
constexpr uint16_t kHalfGainVolume = 0xF000;  // exponent 15, mantissa 0: gain 1/2 exactly
constexpr int64_t kMs = 1'000'000;

// ---- the card as a program drives it ----

void select_voice(int voice) {
  pc::outp(kBase + kVoiceSelect, static_cast<uint8_t>(voice));
}
void write8(uint8_t reg, uint8_t value) {
  pc::outp(kBase + kRegisterSelect, reg);
  pc::outp(kBase + kDataHigh, value);
}
void write16(uint8_t reg, uint16_t value) {
  pc::outp(kBase + kRegisterSelect, reg);
  pc::outpw(kBase + kDataLow, value);
}
uint8_t read8(uint8_t reg) {
  pc::outp(kBase + kRegisterSelect, reg);
  return pc::inp(kBase + kDataHigh);
}
uint16_t read16(uint8_t reg) {
  pc::outp(kBase + kRegisterSelect, reg);
  const uint8_t low = pc::inp(kBase + kDataLow);
  return static_cast<uint16_t>(low | pc::inp(kBase + kDataHigh) << 8);
}
void set_dram_address(uint32_t address) {
  write16(kRegDramLow, static_cast<uint16_t>(address));
  write8(kRegDramHigh, static_cast<uint8_t>(address >> 16));
}
void poke(uint32_t address, uint8_t value) {
  set_dram_address(address);
  pc::outp(kBase + kDramData, value);
}
uint8_t peek(uint32_t address) {
  set_dram_address(address);
  return pc::inp(kBase + kDramData);
}
void poke_bytes(uint32_t address, const std::vector<int>& bytes) {
  for (int b : bytes) poke(address++, static_cast<uint8_t>(b));
}
// A whole byte address (plus fraction) into a high/low register pair.
void set_address(uint8_t high_reg, uint32_t address, uint16_t fraction = 0) {
  write16(high_reg, static_cast<uint16_t>(address >> 7));
  write16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>(address << 9 | fraction));
}
// The current position in 1/512 bytes.
uint32_t position() {
  const uint32_t high = read16(kRegRead | kRegAddressHigh) & 0x1FFF;
  return high << 16 | read16(kRegRead | kRegAddressLow);
}

struct VoiceSetup {
  uint32_t start;
  uint32_t end;
  uint32_t current;
  uint8_t control;
  uint16_t frequency = kFullStep;
  uint16_t volume = kHalfGainVolume;
  uint8_t pan = 0;
};

// Programs a voice the way a player starts a note: stop, registers, then go.
void play(int voice, const VoiceSetup& v) {
  select_voice(voice);
  write8(kRegVoiceControl, kVoiceStop | kVoiceStopped);
  write16(kRegFrequency, v.frequency);
  write8(kRegPan, v.pan);
  write16(kRegVolume, v.volume);
  set_address(kRegStartHigh, v.start);
  set_address(kRegEndHigh, v.end);
  set_address(kRegAddressHigh, v.current);
  write8(kRegVoiceControl, v.control);
}

void run_card() {
  write8(kRegReset, 0);
  write8(kRegReset, kResetRun | kResetDacEnable);
}
// Holds the synthesizer in reset: no frame runs after this.
void freeze() {
  write8(kRegReset, 0);
}

std::vector<pc::StereoStream> take_streams() {
  return pc::machine().device<pc::GusCard>()->take_streams();
}
// Every frame made since the last take, interleaved left, right.
std::vector<int16_t> take_samples() {
  std::vector<int16_t> all;
  for (const pc::StereoStream& s : take_streams()) {
    all.insert(all.end(), s.samples.begin(), s.samples.end());
  }
  return all;
}

class GusCardTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c = MachineTest::config();
    c.gus_port = kBase;
    return c;
  }
};

// ---- DRAM ----

TEST_F(GusCardTest, DramReadsBackWhatWasWrittenAndWrapsAtTwentyBits) {
  ASSERT_NE(pc::machine().device<pc::GusCard>(), nullptr);
  struct Case {
    uint32_t written_at;
    uint32_t lands_at;
    uint8_t value;
  };
  const Case cases[] = {
      {0x00000, 0x00000, 0x42}, {0x0FFFF, 0x0FFFF, 0x11},  {0x10000, 0x10000, 0x22},
      {0xFFFFF, 0xFFFFF, 0x33}, {0x100005, 0x00005, 0x44},  // high byte 0x10: bit 4 dropped
      {0xF3ABC, 0xF3ABC, 0x55}, {0x1F3ABD, 0xF3ABD, 0x66},
  };
  for (const Case& c : cases) {
    poke(c.written_at, c.value);
    EXPECT_EQ(peek(c.lands_at), c.value) << std::hex << c.written_at;
    EXPECT_EQ(peek(c.written_at), c.value) << std::hex << c.written_at;
    EXPECT_EQ(pc::machine().device<pc::GusCard>()->dram_byte(c.lands_at), c.value)
        << std::hex << c.written_at;
  }
  // Neighbours kept their own bytes.
  EXPECT_EQ(peek(0x00001), 0);
  EXPECT_EQ(peek(0x00004), 0);
  EXPECT_EQ(peek(0x0FFFE), 0);
  // The address registers read back as written.
  set_dram_address(0x3ABCD);
  EXPECT_EQ(read16(kRegDramLow), 0xABCD);
  EXPECT_EQ(read8(kRegDramHigh), 0x03);
}

// ---- registers ----

TEST_F(GusCardTest, VoiceRegistersReadBackAtTheirReadNumbers) {
  struct Case {
    uint8_t reg;
    uint16_t value;
    bool wide;
  };
  const Case cases[] = {
      {kRegFrequency, 0x1234, true},   {kRegStartHigh, 0x0ABC, true},
      {kRegStartLow, 0xFE00, true},    {kRegEndHigh, 0x1FFF, true},
      {kRegEndLow, 0x8160, true},      {kRegRampRate, 0xC5, false},
      {kRegRampStart, 0x40, false},    {kRegRampEnd, 0xE0, false},
      {kRegVolume, 0xEA08, true},      {kRegAddressHigh, 0x0123, true},
      {kRegAddressLow, 0x4567, true},  {kRegPan, 9, false},
      {kRegRampControl, 0x03, false},  {kRegVoiceControl, 0x0B, false},
      {kRegActiveVoices, 0x15, false},
  };
  select_voice(5);
  for (const Case& c : cases) {
    if (c.wide) {
      write16(c.reg, c.value);
      EXPECT_EQ(read16(kRegRead | c.reg), c.value) << int(c.reg);
    } else {
      write8(c.reg, static_cast<uint8_t>(c.value));
      EXPECT_EQ(read8(kRegRead | c.reg), c.value) << int(c.reg);
    }
  }
  // A 16-bit value written byte by byte is stored when its high byte comes.
  pc::outp(kBase + kRegisterSelect, kRegFrequency);
  pc::outp(kBase + kDataLow, 0x78);
  EXPECT_EQ(read16(kRegRead | kRegFrequency), 0x1234);
  pc::outp(kBase + kRegisterSelect, kRegFrequency);
  pc::outp(kBase + kDataHigh, 0x56);
  EXPECT_EQ(read16(kRegRead | kRegFrequency), 0x5678);
  // The other voices kept theirs.
  select_voice(6);
  EXPECT_EQ(read16(kRegRead | kRegFrequency), 0);
  EXPECT_EQ(read16(kRegRead | kRegVolume), 0);
  EXPECT_EQ(read8(kRegRead | kRegVoiceControl) & kVoiceStopped, kVoiceStopped);
  EXPECT_EQ(pc::inp(kBase + kVoiceSelect), 6);
}

// ---- playback ----

// Each byte of the sample area says its own address, so the output tells which byte
// each frame played: left = byte x 128 at half gain with pan 0.
int byte_for(uint32_t address) {
  return static_cast<int>(address & 0x3F) - 0x20;
}

TEST_F(GusCardTest, VoiceWalksItsRangeAsItsControlBitsSay) {
  constexpr uint32_t kS = 0x1010, kE = 0x1014;  // start and end
  struct Case {
    const char* name;
    uint8_t control;
    uint32_t current;
    std::vector<uint32_t> lead;   // byte addresses played first
    std::vector<uint32_t> cycle;  // then these, over and over (none: silence, stopped)
    uint32_t stop_position;       // where a stopped voice rests
  };
  const Case cases[] = {
      {"one-shot", 0, kS - 2, {kS - 2, kS - 1, kS, kS + 1, kS + 2, kS + 3}, {}, kE},
      {"loop entered from below its start",
       kVoiceLoop,
       kS - 2,
       {kS - 2, kS - 1},
       {kS, kS + 1, kS + 2, kS + 3},
       0},
      {"backward one-shot", kVoiceBackward, kE - 1, {kE - 1, kE - 2, kE - 3}, {}, kS},
      {"backward loop",
       kVoiceBackward | kVoiceLoop,
       kE - 1,
       {kE - 1, kE - 2, kE - 3},
       {kE, kE - 1, kE - 2, kE - 3},
       0},
      {"bidirectional loop",
       kVoiceLoop | kVoiceBidirectional,
       kS,
       {},
       {kS, kS + 1, kS + 2, kS + 3, kE, kE - 1, kE - 2, kE - 3},
       0},
  };
  for (uint32_t a = kS - 4; a <= kE + 4; ++a) poke(a, static_cast<uint8_t>(byte_for(a)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freeze();
    take_streams();
    play(0, {kS, kE, c.current, c.control});
    run_card();  // frame 0 is the voice's first
    pc::charge_ns(2 * kMs);
    freeze();
    const std::vector<int16_t> out = take_samples();
    const size_t frames = out.size() / 2;
    ASSERT_GT(frames, 80u);
    auto address_of = [&c](size_t frame) {
      if (frame < c.lead.size()) return c.lead[frame];
      return c.cycle[(frame - c.lead.size()) % c.cycle.size()];
    };
    const bool stops = c.cycle.empty();
    for (size_t i = 0; i < frames; ++i) {
      const int expected = stops && i >= c.lead.size() ? 0 : byte_for(address_of(i)) * 128;
      ASSERT_EQ(out[2 * i], expected) << "frame " << i;
      ASSERT_EQ(out[2 * i + 1], 0) << "frame " << i;
    }
    select_voice(0);
    const uint8_t control = read8(kRegRead | kRegVoiceControl);
    EXPECT_EQ((control & kVoiceStopped) != 0, stops);
    EXPECT_EQ(position(), (stops ? c.stop_position : address_of(frames)) << 9);
  }
}

TEST_F(GusCardTest, InterpolatesBetweenNeighbouringBytesByTheFraction) {
  poke_bytes(0x2000, {0, 100, -100, 40, 41});
  play(0, {0x2000, 0x2004, 0x2000, 0, kFullStep / 8});  // 64/512 of a byte per frame
  run_card();
  pc::charge_ns(1 * kMs);
  const std::vector<int16_t> out = take_samples();
  const int bytes[] = {0, 100, -100, 40, 41};
  ASSERT_GE(out.size(), 2u * 32);
  for (int i = 0; i < 32; ++i) {
    const int position = i * 64;  // in 1/512 bytes
    const int s0 = bytes[position >> 9], s1 = bytes[(position >> 9) + 1];
    const int fraction = position & 511;
    const int expected = (s0 * 512 + (s1 - s0) * fraction) / 4;  // x 256 x gain 1/2
    EXPECT_EQ(out[2 * i], expected) << "frame " << i;
  }
}

// Every frame of one voice is the law of gus.h to the last bit: the interpolated
// sample times gain(v) times the pan factor, truncated towards zero. The volumes take
// in the quietest codes, whose contributions truncate to nothing, and the first ones
// that give a step of output on a full side.
TEST_F(GusCardTest, EachFrameIsTheVolumeAndPanLawTruncatedTowardsZero) {
  constexpr uint32_t kStart = 0x6000;
  constexpr int kBytes = 256;
  constexpr uint16_t kStep = 307;  // in 1/512 bytes: every fraction comes round
  std::vector<int> bytes(kBytes + 1);
  for (int i = 0; i <= kBytes; ++i) bytes[i] = static_cast<int8_t>(i * 97 + 13);
  bytes[0] = -128;
  bytes[1] = 127;
  bytes[2] = -128;
  poke_bytes(kStart, bytes);
  const int volumes[] = {0x000, 0x0FF, 0x100, 0x1FF, 0x200, 0x7A3, 0xE81, 0xFFF};
  const int pans[] = {0, 3, 7, 8, 15};
  for (int v : volumes) {
    for (int p : pans) {
      SCOPED_TRACE(testing::Message() << "volume " << std::hex << v << std::dec << " pan " << p);
      freeze();
      take_streams();
      play(0, {kStart, kStart + kBytes, kStart, kVoiceLoop, static_cast<uint16_t>(kStep << 1),
               static_cast<uint16_t>(v << 4), static_cast<uint8_t>(p)});
      run_card();
      pc::charge_ns(5 * kMs);
      freeze();
      const std::vector<int16_t> out = take_samples();
      ASSERT_GT(out.size(), 2u * 200);
      const int64_t gain = int64_t{256 + (v & 0xFF)} << (v >> 8);
      const int64_t right = (p * 65536 + 7) / 15;
      const int64_t side_gain[2] = {gain * (65536 - right) >> 16, gain * right >> 16};
      for (size_t i = 0; i < out.size() / 2; ++i) {
        const int64_t position = static_cast<int64_t>(i * kStep) % (kBytes * 512);
        const int64_t s0 = bytes[position >> 9], s1 = bytes[(position >> 9) + 1];
        const int64_t sample = s0 * 512 + (s1 - s0) * (position & 511);
        for (int side = 0; side < 2; ++side) {
          ASSERT_EQ(out[2 * i + side], sample * side_gain[side] / (int64_t{1} << 25))
              << "frame " << i << " side " << side;
        }
      }
    }
  }
}

// A range may end inside the last byte of DRAM: the byte after it, for the
// interpolation, is byte 0.
TEST_F(GusCardTest, InterpolationAtTheTopOfDramTakesByteZeroAsTheNext) {
  poke(0xFFFFE, 64);
  poke(0xFFFFF, 0);
  poke(0x00000, 100);
  // End at 0xFFFFF and 15/16 of it; a step of 64/512 bytes per frame.
  play(0, {0xFFFFE, 0xFFFFF, 0xFFFFE, 0, kFullStep / 8});
  select_voice(0);
  write16(kRegEndLow, static_cast<uint16_t>(0xFFFFFu << 9 | 0x1E0));
  run_card();
  pc::charge_ns(1 * kMs);
  const std::vector<int16_t> out = take_samples();
  ASSERT_GE(out.size(), 2u * 20);
  for (int i = 0; i < 20; ++i) {
    const int position = i * 64;  // from 0xFFFFE in 1/512 bytes
    const bool in_last = position >= 512;
    const int s0 = in_last ? 0 : 64, s1 = in_last ? 100 : 0;
    const int fraction = position & 511;
    // 480 / 512 into the last byte, the voice stops there (one-shot).
    const int expected = position < 512 + 480 ? (s0 * 512 + (s1 - s0) * fraction) / 4 : 0;
    EXPECT_EQ(out[2 * i], expected) << "frame " << i;
  }
}

TEST_F(GusCardTest, EndOfRangeRaisesTheVoiceInterruptFlags) {
  poke_bytes(0x3000, {10, 10, 10, 10});
  play(3, {0x3000, 0x3004, 0x3000, kVoiceIrqEnable});
  play(4, {0x3000, 0x3004, 0x3000, 0});  // no interrupt asked
  EXPECT_EQ(pc::inp(kBase + kIrqStatus) & kIrqWavetable, 0);
  run_card();
  pc::charge_ns(1 * kMs);
  EXPECT_EQ(pc::inp(kBase + kIrqStatus) & kIrqWavetable, kIrqWavetable);
  select_voice(3);
  EXPECT_EQ(read8(kRegRead | kRegVoiceControl) & (kVoiceIrqPending | kVoiceStopped),
            kVoiceIrqPending | kVoiceStopped);
  const uint8_t source = read8(kRegIrqSource);
  EXPECT_EQ(source & 0x1F, 3);
  EXPECT_EQ(source & 0x80, 0);                                // the voice's range ended
  EXPECT_EQ(source & 0x40, 0x40);                             // no ramp
  EXPECT_EQ(pc::inp(kBase + kIrqStatus) & kIrqWavetable, 0);  // taken
  EXPECT_EQ(read8(kRegIrqSource) & 0xC0, 0xC0);               // nothing more
}

TEST_F(GusCardTest, FrequencyRegisterSetsThePitch) {
  // One period of a square wave in 32 bytes, looped; the byte after the end repeats the
  // first, so the interpolation across the loop point stays on the wave.
  std::vector<int> square(33, 100);
  for (int i = 16; i < 32; ++i) square[i] = -100;
  poke_bytes(0x4000, square);
  const uint16_t frequencies[] = {190, 0x0200, kFullStep, 0x0A02};
  for (uint16_t fc : frequencies) {
    SCOPED_TRACE(fc);
    freeze();
    take_streams();
    play(0, {0x4000, 0x4020, 0x4000, kVoiceLoop, fc});
    run_card();
    pc::charge_ns(1000 * kMs);
    freeze();
    const std::vector<int16_t> out = take_samples();
    const double seconds = out.size() / 2 / 44100.0;
    ASSERT_NEAR(seconds, 1.0, 0.001);
    int crossings = 0;
    for (size_t i = 2; i < out.size(); i += 2) {
      if ((out[i - 2] < 0) != (out[i] < 0)) ++crossings;
    }
    // (fc / 2) / 512 bytes per frame, 32 bytes a period, two crossings a period.
    const double expected = 2.0 * (fc >> 1) / 512.0 * 44100 / 32 * seconds;
    EXPECT_NEAR(crossings, expected, 2.0);
  }
}

// The level of a voice playing a constant 127 at `volume`, full left.
int level_at(uint16_t volume) {
  select_voice(0);
  write16(kRegVolume, volume);
  pc::charge_ns(100'000);
  const std::vector<int16_t> out = take_samples();
  return out.empty() ? -1 : out[out.size() - 2];
}

class GusVolumeTest : public GusCardTest {
 protected:
  void SetUp() override {
    GusCardTest::SetUp();
    poke_bytes(0x5000, std::vector<int>(65, 127));
    play(0, {0x5000, 0x5040, 0x5000, kVoiceLoop, kFullStep, 0});
    run_card();
  }
};

TEST_F(GusVolumeTest, FollowsTheExponentMantissaLaw) {
  // gain(v) = (256 + m) * 2^e / 2^24 for v = e * 256 + m; the register holds v << 4.
  const int volumes[] = {0xFFF, 0xF00, 0xEB7, 0xE80, 0xD00, 0xAC3, 0x800, 0x400, 0x100, 0};
  for (int v : volumes) {
    const double gain = (256.0 + (v & 0xFF)) * std::ldexp(1.0, v >> 8) / (1 << 24);
    const double expected = 127 * 256 * gain;
    EXPECT_NEAR(level_at(static_cast<uint16_t>(v << 4)), expected, 1.0) << std::hex << v;
  }
  EXPECT_EQ(level_at(0xF000), 127 * 128);  // exactly half
  EXPECT_EQ(level_at(0x0000), 0);          // -96 dB rounds to silence
  // One exponent step is a doubling.
  EXPECT_NEAR(level_at(0xE400) * 2, level_at(0xF400), 2);
}

TEST_F(GusVolumeTest, RisesMonotonicallyOverAllCodes) {
  int previous = level_at(0);
  int rises = 0;
  for (int v = 1; v <= 0xFFF; ++v) {
    const int level = level_at(static_cast<uint16_t>(v << 4));
    ASSERT_GE(level, previous) << std::hex << v;
    if (level > previous) ++rises;
    previous = level;
  }
  EXPECT_EQ(previous, 127 * 256 * 511 / 512);
  EXPECT_GT(rises, 2000);  // the top half of the range moves at every code
}

TEST_F(GusCardTest, PanSplitsLeftAndRightLinearly) {
  poke_bytes(0x5000, std::vector<int>(65, 127));
  play(0, {0x5000, 0x5040, 0x5000, kVoiceLoop});
  run_card();
  const int full = 127 * 128;  // half gain, all on one side
  for (int p = 0; p < 16; ++p) {
    select_voice(0);
    write8(kRegPan, static_cast<uint8_t>(p));
    pc::charge_ns(100'000);
    const std::vector<int16_t> out = take_samples();
    ASSERT_FALSE(out.empty());
    const int left = out[out.size() - 2], right = out[out.size() - 1];
    // Within the truncation of the pan factor and of the output.
    EXPECT_NEAR(left, full * (15 - p) / 15.0, 1.5) << "pan " << p;
    EXPECT_NEAR(right, full * p / 15.0, 1.5) << "pan " << p;
    EXPECT_TRUE(p != 0 || right == 0);
    EXPECT_TRUE(p != 15 || left == 0);
  }
}

TEST_F(GusCardTest, ActiveVoiceCountSetsTheOutputRate) {
  struct Case {
    uint8_t written;
    int rate_hz;
  };
  const Case cases[] = {{13, 44100}, {14, 41160}, {15, 38587}, {19, 30870},
                        {27, 22050}, {31, 19293}, {0, 44100},  {0xFF, 19293}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.written));
    freeze();
    take_streams();
    write8(kRegActiveVoices, c.written);
    EXPECT_EQ(pc::machine().device<pc::GusCard>()->output_rate_hz(), c.rate_hz);
    run_card();
    const pc::time_ns started = pc::now_ns();
    pc::charge_ns(1000 * kMs);  // and a little more for the timer ticks on the way
    freeze();
    const pc::time_ns elapsed = pc::now_ns() - started;
    const std::vector<pc::StereoStream> streams = take_streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].rate_hz, c.rate_hz);
    EXPECT_EQ(streams[0].start_ns, started);
    // Every frame that ended by the stop, and no other.
    EXPECT_EQ(streams[0].frames(), elapsed * c.rate_hz / 1'000'000'000);
    EXPECT_NEAR(static_cast<double>(streams[0].frames()), c.rate_hz, c.rate_hz / 1000.0);
  }
}

TEST_F(GusCardTest, OnlyTheActiveVoicesPlay) {
  poke_bytes(0x5000, std::vector<int>(65, 127));
  play(20, {0x5000, 0x5040, 0x5000, kVoiceLoop});
  write8(kRegActiveVoices, 13);  // voices 0..13
  run_card();
  pc::charge_ns(1 * kMs);
  for (int16_t s : take_samples()) ASSERT_EQ(s, 0);
  write8(kRegActiveVoices, 20);  // voices 0..20
  pc::charge_ns(1 * kMs);
  const std::vector<int16_t> out = take_samples();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[out.size() - 2], 127 * 128);
}

TEST_F(GusCardTest, StreamsCarryOnAcrossARateChangeAndTakes) {
  run_card();
  const pc::time_ns started = pc::now_ns();
  pc::charge_ns(300 * kMs);
  std::vector<pc::StereoStream> first = take_streams();
  pc::charge_ns(200 * kMs);
  write8(kRegActiveVoices, 27);
  pc::charge_ns(500 * kMs);
  std::vector<pc::StereoStream> rest = take_streams();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(first[0].start_ns, started);
  EXPECT_NEAR(static_cast<double>(rest[0].start_ns), static_cast<double>(first[0].end_ns()), 1);
  EXPECT_EQ(rest[0].rate_hz, 44100);
  EXPECT_NEAR(static_cast<double>(rest[1].start_ns), static_cast<double>(rest[0].end_ns()), 1);
  EXPECT_EQ(rest[1].rate_hz, 22050);
  // Nothing lost or doubled: the frames cover the time up to a frame period.
  const double covered_s =
      first[0].frames() / 44100.0 + rest[0].frames() / 44100.0 + rest[1].frames() / 22050.0;
  EXPECT_NEAR(covered_s, (pc::now_ns() - started) / 1e9, 1.0 / 22050);
}

TEST_F(GusCardTest, SilentWhileHeldInResetOrWithTheOutputOff) {
  poke_bytes(0x5000, std::vector<int>(65, 127));
  play(0, {0x5000, 0x5040, 0x5000, kVoiceLoop});
  struct Case {
    const char* name;
    uint8_t reset;
    uint8_t mix;
    bool runs;
    bool sounds;
  };
  const Case cases[] = {
      {"in reset, DAC on", kResetDacEnable, 0, false, false},
      {"running, DAC off", kResetRun, 0, true, false},
      {"running, line out off", kResetRun | kResetDacEnable, kMixLineOutOff, true, false},
      {"running, DAC on", kResetRun | kResetDacEnable, kMixLatches | kMixLineInOff, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freeze();
    take_streams();
    select_voice(0);
    set_address(kRegAddressHigh, 0x5000);
    pc::outp(kBase + kMixControl, c.mix);
    write8(kRegReset, c.reset);
    pc::charge_ns(10 * kMs);
    const std::vector<int16_t> out = take_samples();
    EXPECT_EQ(!out.empty(), c.sounds);
    select_voice(0);
    EXPECT_EQ(position() != (0x5000u << 9), c.runs);
  }
}

TEST_F(GusCardTest, VolumeRampRunsToItsEndAndStops) {
  poke_bytes(0x5000, std::vector<int>(65, 127));
  play(0, {0x5000, 0x5040, 0x5000, kVoiceLoop, kFullStep, 0xA000});
  select_voice(0);
  write8(kRegRampStart, 0xA0);
  write8(kRegRampEnd, 0xF0);
  write8(kRegRampRate, 0x3F);  // 63 a frame
  write8(kRegRampControl, 0);  // up
  run_card();
  pc::charge_ns(3 * kMs);
  freeze();
  const std::vector<int16_t> out = take_samples();
  // (0xF00 - 0xA00) / 63 = 20.3: the end after 21 steps, then held.
  ASSERT_GT(out.size(), 2u * 100);
  for (size_t i = 2; i < 2 * 22; i += 2) EXPECT_GT(out[i], out[i - 2]) << "frame " << i / 2;
  for (size_t i = 2 * 22; i < out.size(); i += 2) ASSERT_EQ(out[i], 127 * 128);
  EXPECT_EQ(read8(kRegRead | kRegRampControl) & kRampStopped, kRampStopped);
  EXPECT_EQ(read16(kRegRead | kRegVolume), 0xF000);
}

class NoGusTest : public MachineTest {};

TEST_F(NoGusTest, DefaultMachineHasNoCardAndItsPortsStayOpen) {
  EXPECT_EQ(pc::machine().device<pc::GusCard>(), nullptr);
  EXPECT_TRUE(pc::stereo_sources().empty());
  for (const pc::PortRange& range : pc::kGusDevice.ports_at(pc::kGusDevice.default_port)) {
    for (uint16_t p = range.first; p < range.first + range.count; ++p) {
      EXPECT_EQ(pc::inp(p), 0xFF) << std::hex << p;
    }
  }
}

}  // namespace
