// The run time: halt and the exit chain, run-time errors, Random and Delay.
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

using RuntimeTest = MachineTest;

std::vector<std::string> order;
pc::ExitProcFn saved_a = nullptr;
pc::ExitProcFn saved_b = nullptr;
void exit_a() {
  pc::ExitProc = saved_a;
  order.push_back("a");
}
void exit_b() {
  pc::ExitProc = saved_b;
  order.push_back("b");
}

TEST_F(RuntimeTest, HaltRunsExitChainNewestFirstAndUnwindsWithCode) {
  order.clear();
  saved_a = pc::ExitProc;
  pc::ExitProc = &exit_a;
  saved_b = pc::ExitProc;
  pc::ExitProc = &exit_b;
  try {
    pc::halt(7);
    FAIL() << "halt returned";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 7);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(pc::ExitProc, nullptr);
  ASSERT_FALSE(pc::trace_lines().empty());
  EXPECT_NE(pc::trace_lines().back().find(" exit 7"), std::string::npos);
}

TEST_F(RuntimeTest, RunErrorEndsWithItsCode) {
  order.clear();
  saved_a = pc::ExitProc;
  pc::ExitProc = &exit_a;
  try {
    pc::run_error(203);
    FAIL();
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 203);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));
  EXPECT_EQ(pc::exit_code(), 203);
}

TEST_F(RuntimeTest, RandomStaysInRangeAndRepeatsFromSeed) {
  pc::RandSeed = 12345;
  std::vector<uint16_t> first;
  for (int i = 0; i < 1000; ++i) {
    const uint16_t v = pc::random(250);
    ASSERT_LT(v, 250);
    first.push_back(v);
  }
  pc::RandSeed = 12345;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(pc::random(250), first[static_cast<size_t>(i)]);
  EXPECT_EQ(pc::random(0), 0);
}

TEST_F(RuntimeTest, DelayLetsVirtualTimePass) {
  const int64_t t0 = pc::now_ns();
  pc::delay_ms(25);
  // The BIOS tick may have run meanwhile and slowed the busy loop a little.
  EXPECT_GE(pc::now_ns() - t0, 25'000'000);
  EXPECT_LT(pc::now_ns() - t0, 25'100'000);
}

}  // namespace
