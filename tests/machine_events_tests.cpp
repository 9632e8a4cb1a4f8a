// The machine's event loop: timer interrupts at their own edges, in order with the
// host's events and the retrace, however the running program's time is charged, and
// following every change of the timer, the mask, the vector and IF.
#include <algorithm>
#include <vector>

#include "machine_fixture.h"
#include "platform/costs.h"

namespace {

struct LogEntry {
  // 'i' handler entered, 'h' host event, 'r' retrace began; 'H' and 'R' the same
  // reaching the host while a handler runs.
  char what;
  pc::time_ns t;
  bool operator==(const LogEntry&) const = default;
};

std::vector<LogEntry> g_log;

void logging_handler() {
  g_log.push_back({'i', pc::now_ns()});
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

class LoggingHost : public pc::HostLink {
 public:
  void on_retrace(uint64_t index) override {
    if (index > 0) g_log.push_back({pc::machine().in_interrupt() ? 'R' : 'r', pc::now_ns()});
  }
  void on_host_event() override {
    g_log.push_back({pc::machine().in_interrupt() ? 'H' : 'h', pc::now_ns()});
  }
};

constexpr uint32_t kSampleTicks = 79;  // about 15 kHz, as the player programs it

class MachineEventsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_log.clear();
    pc::machine().set_host(&host_);
    pc::machine().set_vector(8, &logging_handler);
  }

  // Rate generator at `ticks`; returns the clock tick the first period starts from.
  static int64_t start_timer(uint32_t ticks) {
    pc::outp(pc::kPitCommand, 0x34);
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(ticks & 0xFF));
    pc::outp(pc::kPitChannel0, static_cast<uint8_t>(ticks >> 8));
    return pc::Pit::ticks_at(pc::now_ns()) + 1;
  }

  static std::vector<pc::time_ns> handler_times() {
    std::vector<pc::time_ns> times;
    for (const LogEntry& e : g_log) {
      if (e.what == 'i') times.push_back(e.t);
    }
    return times;
  }

  LoggingHost host_;
};

TEST_F(MachineEventsTest, HandlerEntersAtEachEdgeHoweverTimeIsCharged) {
  constexpr int64_t kRun_ns = 30'000'000;  // two retraces
  // How the program lets time pass: one long charge, or short ones of these sizes.
  const std::vector<int64_t> chunks = {kRun_ns, 1'000, 7'000, 65'000, 66'209, 250'000};
  std::vector<LogEntry> first;
  for (const int64_t chunk : chunks) {
    SCOPED_TRACE(chunk);
    SetUp();
    const int64_t start_tick = start_timer(kSampleTicks);
    // A host event exactly on the tenth edge comes before that edge's interrupt, not
    // inside it.
    const pc::time_ns tenth_edge = pc::Pit::time_of_tick(start_tick + 10 * kSampleTicks);
    pc::machine().request_host_event(tenth_edge);
    for (int64_t done = 0; done < kRun_ns; done += chunk) {
      pc::charge_ns(std::min(chunk, kRun_ns - done));
    }
    const std::vector<pc::time_ns> times = handler_times();
    ASSERT_GT(times.size(), 400u);
    for (size_t k = 0; k < times.size(); ++k) {
      const pc::time_ns edge = pc::Pit::time_of_tick(start_tick + (k + 1) * kSampleTicks);
      ASSERT_EQ(times[k], edge + pc::costs::kInterruptEntry_ns) << "interrupt " << k;
    }
    const auto host = std::find(g_log.begin(), g_log.end(), LogEntry{'h', tenth_edge});
    ASSERT_NE(host, g_log.end());
    EXPECT_EQ(*(host + 1), (LogEntry{'i', tenth_edge + pc::costs::kInterruptEntry_ns}));
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(),
                            [](const LogEntry& e) { return e.what == 'r' || e.what == 'R'; }),
              2);
    if (first.empty()) {
      first = g_log;
    } else {
      EXPECT_EQ(g_log, first);
    }
  }
}

// A retrace that begins while a handler runs reaches the host at its own time, inside
// the handler's time.
void slow_handler() {
  g_log.push_back({'i', pc::now_ns()});
  pc::charge_ns(62'000);  // nearly the whole period
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

TEST_F(MachineEventsTest, RetraceInsideAHandlerComesAtItsOwnTime) {
  pc::machine().set_vector(8, &slow_handler);
  start_timer(kSampleTicks);
  pc::charge_ns(20'000'000);
  const pc::time_ns retrace = 1'000'000'000'000 / pc::kRefreshMilliHz;  // frame 1's
  const auto r =
      std::find_if(g_log.begin(), g_log.end(), [](const LogEntry& e) { return e.what == 'R'; });
  ASSERT_NE(r, g_log.end());
  EXPECT_EQ(r->t, retrace);
  ASSERT_NE(r, g_log.begin());
  // The handler entered before it is still running: it returns 64 us after it entered.
  EXPECT_EQ((r - 1)->what, 'i');
  EXPECT_LT((r - 1)->t, r->t);
  EXPECT_GT((r - 1)->t + 64'000, r->t);
}

// What a handler changes takes effect from the next edge on: the rate, the vector, the
// mask; and requests wait while IF is off.
int g_calls = 0;
void second_handler() {
  g_log.push_back({'2', pc::now_ns()});
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}
void changing_handler() {
  g_log.push_back({'i', pc::now_ns()});
  ++g_calls;
  if (g_calls == 5) {  // slower: the new count takes effect when this period ends
    pc::outp(pc::kPitChannel0, 200);
    pc::outp(pc::kPitChannel0, 0);
  }
  if (g_calls == 10) pc::set_int_vec(8, &second_handler);
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

TEST_F(MachineEventsTest, HandlerChangesTakeEffectFromTheNextEdge) {
  g_calls = 0;
  pc::machine().set_vector(8, &changing_handler);
  const int64_t start_tick = start_timer(kSampleTicks);
  pc::charge_ns(5'000'000);
  std::vector<LogEntry> calls;
  for (const LogEntry& e : g_log) {
    if (e.what != 'r' && e.what != 'R') calls.push_back(e);
  }
  ASSERT_GT(calls.size(), 15u);
  int64_t tick = start_tick;
  for (size_t k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    tick += k < 6 ? kSampleTicks : 200;  // the period running at the fifth ends at 79
    EXPECT_EQ(calls[k].what, k < 10 ? 'i' : '2');
    EXPECT_EQ(calls[k].t, pc::Pit::time_of_tick(tick) + pc::costs::kInterruptEntry_ns);
  }
}

TEST_F(MachineEventsTest, MaskAndFlagHoldRequestsUntilReleased) {
  const int64_t start_tick = start_timer(kSampleTicks);
  pc::charge_ns(1'000'000);
  const size_t before = handler_times().size();
  ASSERT_GT(before, 10u);
  // Masked: the requests of 2 ms wait as one; unmasking delivers it at once.
  pc::outp(pc::kPicData, static_cast<uint8_t>(pc::inp(pc::kPicData) | 1));
  pc::charge_ns(2'000'000);
  EXPECT_EQ(handler_times().size(), before);
  pc::outp(pc::kPicData, static_cast<uint8_t>(pc::inp(pc::kPicData) & ~1));
  const pc::time_ns unmasked = pc::now_ns();
  pc::charge_ns(1'000);
  ASSERT_EQ(handler_times().size(), before + 1);
  EXPECT_EQ(handler_times().back(), unmasked + pc::costs::kInterruptEntry_ns);
  // With IF off the same; after STI the waiting request comes first, then the edges.
  pc::cli();
  pc::charge_ns(2'000'000);
  EXPECT_EQ(handler_times().size(), before + 1);
  pc::sti();
  const pc::time_ns enabled = pc::now_ns();
  pc::charge_ns(500'000);
  const std::vector<pc::time_ns> times = handler_times();
  ASSERT_GT(times.size(), before + 3);
  EXPECT_EQ(times[before + 1], enabled + pc::costs::kInterruptEntry_ns);
  const int64_t next_tick =
      start_tick + (pc::Pit::ticks_at(enabled) - start_tick) / kSampleTicks * kSampleTicks +
      kSampleTicks;
  EXPECT_EQ(times[before + 2], pc::Pit::time_of_tick(next_tick) + pc::costs::kInterruptEntry_ns);
}

}  // namespace
