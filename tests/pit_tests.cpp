// The interval timer: the BIOS rate, reloads, latched reads and its counting modes.
#include <algorithm>
#include <vector>

#include "machine_fixture.h"

namespace {

using PitTest = MachineTest;

int count_handler_calls = 0;
void counting_handler() {
  ++count_handler_calls;
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

// Counts the timer interrupts taken over `seconds` of virtual time.
int interrupts_over(double seconds) {
  count_handler_calls = 0;
  pc::machine().set_vector(8, &counting_handler);
  // The handler's own time slows the foreground, so count against the clock.
  const int64_t end = pc::now_ns() + static_cast<int64_t>(seconds * 1e9);
  while (pc::now_ns() < end) pc::charge_ns(std::min<int64_t>(end - pc::now_ns(), 1000));
  return count_handler_calls;
}

TEST_F(PitTest, BiosRateIsEighteenPointTwoHertz) {
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 65536u);
  EXPECT_NEAR(interrupts_over(10.0), 182, 1);
}

std::vector<int64_t> irq_times;
void timing_handler() {
  irq_times.push_back(pc::now_ns());
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

TEST_F(PitTest, CountWithoutModeByteTakesEffectAtEndOfPeriod) {
  irq_times.clear();
  pc::machine().set_vector(8, &timing_handler);
  pc::charge_ns(1'000'000);  // part-way into the first BIOS period
  pc::outp(pc::kPitChannel0, 79);
  pc::outp(pc::kPitChannel0, 0);
  pc::outp(pc::kPitCommand, 0x00);
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 65536u);
  EXPECT_EQ(machine_device<pc::Pit>().pending_period_ticks(), 79u);
  pc::charge_ns(60'000'000);
  ASSERT_GE(irq_times.size(), 3u);
  // The running period of 65536 ticks ends first (the handler runs after its entry)...
  const int64_t bios_period_end = pc::Pit::time_of_tick(65536);
  EXPECT_GE(irq_times[0], bios_period_end);
  EXPECT_LT(irq_times[0], bios_period_end + 10'000);
  // ...then interrupts come every 79 ticks.
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 79u);
  const int64_t gap = irq_times[2] - irq_times[1];
  EXPECT_NEAR(static_cast<double>(gap), 79 * 1e9 / pc::kPitClock_hz, 1.0);
}

// The ends of periods are added up one after another; over a long run each must still
// fall on the first nanosecond at or after its clock tick, also across a new count.
TEST_F(PitTest, PeriodEndsStayExactOverManyPeriods) {
  constexpr int kPeriods = 200'000;
  const struct {
    uint16_t first, second;
  } cases[] = {{79, 80}, {80, 79}, {3, 65535}, {0, 1193}};  // 0 counts 65536
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "counts " << c.first << ", " << c.second);
    pc::Pit& pit = machine_device<pc::Pit>();
    pc::outp(pc::kPitCommand, 0x34);  // channel 0, low/high, mode 2
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(c.first));
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(c.first >> 8));
    const int64_t start = pc::Pit::ticks_at(pc::now_ns()) + 1;
    const int64_t first = c.first == 0 ? 65536 : c.first;
    for (int k = 1; k <= kPeriods; ++k) {
      ASSERT_EQ(pit.next_event_ns(), pc::Pit::time_of_tick(start + k * first)) << k;
      pit.end_period();
    }
    // A count without a mode byte: the period now running keeps its length.
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(c.second));
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(c.second >> 8));
    const int64_t switched = start + (kPeriods + 1) * first;
    ASSERT_EQ(pit.next_event_ns(), pc::Pit::time_of_tick(switched));
    pit.end_period();
    for (int k = 1; k <= kPeriods; ++k) {
      ASSERT_EQ(pit.next_event_ns(), pc::Pit::time_of_tick(switched + int64_t{k} * c.second)) << k;
      pit.end_period();
    }
  }
}

TEST_F(PitTest, ModeByteThenCountStartsAtOnce) {
  pc::outp(pc::kPitCommand, 0x34);  // channel 0, low/high, mode 2
  pc::outp(pc::kPitChannel0, 0x9C);
  pc::outp(pc::kPitChannel0, 0x2E);  // 0x2E9C = 11932: 100 Hz
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 11932u);
  EXPECT_NEAR(interrupts_over(1.0), 100, 1);
}

TEST_F(PitTest, LatchedCountReadsLowThenHighAndHoldsStill) {
  pc::outp(pc::kPitCommand, 0x34);
  pc::outp(pc::kPitChannel0, 0x00);
  pc::outp(pc::kPitChannel0, 0x10);  // 4096 ticks, mode 2
  pc::charge_ns(1'000'000);          // about 1193 ticks later
  pc::outp(pc::kPitCommand, 0x00);   // latch
  const uint16_t expected = machine_device<pc::Pit>().current_count();
  pc::charge_ns(500'000);  // the counter runs on; the latch does not
  const uint8_t low = pc::inp(pc::kPitChannel0);
  const uint8_t high = pc::inp(pc::kPitChannel0);
  const uint16_t latched = static_cast<uint16_t>(low | (high << 8));
  EXPECT_NEAR(latched, expected, 3);  // the latch was taken one port access later
  EXPECT_GT(latched, 4096 - 1300);
  EXPECT_LT(latched, 4096 - 1100);
  EXPECT_LT(machine_device<pc::Pit>().current_count(), latched);
}

TEST_F(PitTest, SquareWaveCountsDownByTwo) {
  pc::outp(pc::kPitCommand, 0x36);  // mode 3
  pc::outp(pc::kPitChannel0, 0x00);
  pc::outp(pc::kPitChannel0, 0x10);  // 4096
  const int64_t t0 = pc::Pit::time_of_tick(pc::Pit::ticks_at(pc::now_ns()));
  (void)t0;
  pc::charge_ns(100'000);  // ~119 ticks
  const uint16_t c = machine_device<pc::Pit>().current_count();
  EXPECT_EQ(c % 2, 0);
  EXPECT_NEAR(c, 4096 - 2 * 119, 6);
}

// A short busy wait as drivers write it: program mode 2 with a reload value, then
// latch and read the count until it has fallen by a few ticks.
TEST_F(PitTest, LatchedReadsInModeTwoServeAShortBusyWait) {
  constexpr uint16_t kReload = 0xB4B4;
  auto read_latched = [] {
    pc::outp(pc::kPitCommand, 0x00);
    const uint8_t low = pc::inp(pc::kPitChannel0);
    return static_cast<uint16_t>(low | pc::inp(pc::kPitChannel0) << 8);
  };
  for (int round = 0; round < 3; ++round) {
    pc::outp(pc::kPitCommand, 0x34);
    pc::outp(pc::kPitChannel0, 0xB4);
    pc::outp(pc::kPitChannel0, 0xB4);
    const int64_t t0 = pc::now_ns();
    const uint16_t first = read_latched();
    EXPECT_LE(first, kReload);
    EXPECT_GE(first, kReload - 5);
    uint16_t count = first;
    int reads = 1;
    while (count > static_cast<uint16_t>(first - 6)) {
      const uint16_t next = read_latched();
      EXPECT_LE(next, count);  // counting down, no reload within a few ticks
      count = next;
      ASSERT_LT(++reads, 100);
    }
    // 6 ticks are 5 us; each latch and read costs three port accesses.
    const int64_t waited = pc::now_ns() - t0;
    EXPECT_GE(waited, 5'000);
    EXPECT_LE(waited, 12'000);
  }
  // The timer keeps running from the reload value: 1193182 / 46260 = 25.8 Hz.
  EXPECT_EQ(pc::machine().device<pc::Pit>()->period_ticks(), kReload);
  EXPECT_NEAR(interrupts_over(2.0), 2 * 25.8, 1);
}

// Mode 2 counts from the reload value down to 1 and reloads; it never shows 0.
TEST_F(PitTest, ModeTwoCountsDownToOneAndReloads) {
  pc::outp(pc::kPitCommand, 0x34);
  pc::outp(pc::kPitChannel0, 20);
  pc::outp(pc::kPitChannel0, 0);
  std::vector<int> seen(21, 0);
  for (int i = 0; i < 400; ++i) {
    pc::outp(pc::kPitCommand, 0x00);
    const uint8_t low = pc::inp(pc::kPitChannel0);
    const int count = low | pc::inp(pc::kPitChannel0) << 8;
    ASSERT_GE(count, 1);
    ASSERT_LE(count, 20);
    ++seen[count];
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[20], 0);
}

}  // namespace
