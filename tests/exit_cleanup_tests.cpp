// The Sound Blaster's exit routine: what it resets, when it gives up and what it gives back.
#include <vector>

#include "platform/pc.h"
#include "player_fixture.h"
#include "sound/device_control.h"
#include "sound/exit_cleanup.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"

namespace {

using sound::cleanup;

std::vector<std::string> calls;
size_t portAccessesWhenOlderRoutineRan = 0;
void OlderExitRoutine() {
  calls.push_back("older");
  portAccessesWhenOlderRoutineRan = pc::machine().port_log().size();
}
void OtherHandler() {}

class ExitCleanupTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    calls.clear();
    pc::ExitProc = &OlderExitRoutine;
    sound::InstallExitCleanup();
  }
  // Ends the program as halt does and returns its exit code.
  uint16_t Halt(uint16_t code = 0) {
    try {
      pc::halt(code);
    } catch (const pc::ProgramEnd& end) {
      return end.code;
    }
    return 0xFFFF;
  }
};

TEST_F(ExitCleanupTest, WithoutACardItTouchesNoPort) {
  EXPECT_EQ(pc::ExitProc, &sound::ExitCleanup);
  pc::machine().set_port_logging(true);
  Halt();
  EXPECT_TRUE(pc::machine().port_log().empty());
  EXPECT_EQ(calls, std::vector<std::string>{"older"});  // the chain goes on
}

TEST_F(ExitCleanupTest, ResetsTheOpenedCardThenRunsTheOlderRoutine) {
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  pc::outp(0x21, 0x12);
  const pc::InterruptHandler vector13 = pc::machine().vector(0x0D);
  pc::machine().set_port_logging(true);
  EXPECT_EQ(Halt(3), 3);
  const auto& log = pc::machine().port_log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[0].write && log[0].port == 0x226 && log[0].value == 1);
  EXPECT_TRUE(log[1].write && log[1].port == 0x226 && log[1].value == 0);
  EXPECT_EQ(log[1].t - log[0].t, 1'000'000 + 1000);  // 1 ms, then the port access
  bool readyRead = false;
  for (const auto& a : log) {
    readyRead |= !a.write && a.port == 0x22A && a.value == 0xAA;
    EXPECT_NE(a.port, 0x21);  // no IRQ was hooked: the controller is left alone
  }
  EXPECT_TRUE(readyRead);
  EXPECT_EQ(portAccessesWhenOlderRoutineRan, log.size());
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0x12);
  EXPECT_EQ(pc::machine().vector(0x0D), vector13);
}

TEST_F(ExitCleanupTest, GivesUpOnACardThatNoLongerAnswers) {
  sound::RecordCleanupCard(0x280);  // nothing there: every read gives 0xFF
  int64_t t0 = pc::now_ns();
  EXPECT_FALSE(sound::ExitResetDsp());
  EXPECT_LT(pc::now_ns() - t0, 5'000'000);
  // A status bit that never comes: the wait is bounded too.
  pc::outp(0x378, 0x00);  // the port DAC's latch reads back 0
  cleanup.statusPort = 0x378;
  t0 = pc::now_ns();
  EXPECT_FALSE(sound::ExitResetDsp());
  EXPECT_LT(pc::now_ns() - t0, 5'000'000);
}

TEST_F(ExitCleanupTest, UnhookCardIrqMasksOnlyTheCardsIrq) {
  pc::outp(0x21, 0x81);
  cleanup.picMaskPort = 0x21;
  cleanup.irqMaskBit = 0x20;
  cleanup.irqVector = 0x0D;
  cleanup.savedIrqHandler = &OtherHandler;
  cleanup.irqHooked = 1;
  pc::machine().set_vector(0x0D, nullptr);
  Halt();
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0xA1);
  EXPECT_EQ(pc::machine().vector(0x0D), &OtherHandler);
  EXPECT_EQ(cleanup.irqHooked, 0);
  EXPECT_TRUE(pc::machine().interrupts_enabled());
}

TEST_F(ExitCleanupTest, RunTimeErrorWhileMusicPlaysGivesTheTimerBack) {
  const pc::InterruptHandler bios = pc::machine().vector(8);
  ASSERT_TRUE(sound::OpenDevice(1, 0x220));
  modtest::ModuleBuilder m;
  ASSERT_TRUE(Load(m));
  ASSERT_TRUE(sound::StartMusic(15000));
  pc::charge_ns(100'000'000);
  ASSERT_EQ(pc::machine().vector(8), &sound::SbSampleHandler);
  try {
    pc::run_error(100);
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 100);
  }
  EXPECT_EQ(pc::machine().vector(8), bios);
  EXPECT_EQ(machine_device<pc::Pit>().period_ticks(), 65536u);
  EXPECT_EQ(sound::state.musicRunning, 0);
}

}  // namespace
