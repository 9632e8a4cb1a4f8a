// The interrupt controller: masking, end of interrupt, CLI and STI, and the in-service
// register.
#include "machine_fixture.h"

namespace {

using PicTest = MachineTest;

int calls = 0;
bool send_eoi = true;
void handler() {
  ++calls;
  if (send_eoi) pc::outp(pc::kPicCommand, pc::kPicEoi);
}

void use_fast_timer() {
  pc::outp(pc::kPitCommand, 0x34);
  pc::outp(pc::kPitChannel0, 100);  // ~84 us
  pc::outp(pc::kPitChannel0, 0);
  pc::machine().set_vector(8, &handler);
  calls = 0;
  send_eoi = true;
}

TEST_F(PicTest, MaskedTimerDeliversNothingUntilUnmasked) {
  use_fast_timer();
  pc::outp(pc::kPicData, static_cast<uint8_t>(pc::inp(pc::kPicData) | 1));
  pc::charge_ns(5'000'000);
  EXPECT_EQ(calls, 0);
  // One request is latched while masked and delivered once unmasked.
  pc::outp(pc::kPicData, static_cast<uint8_t>(pc::inp(pc::kPicData) & ~1));
  pc::charge_ns(1000);
  EXPECT_EQ(calls, 1);
  pc::charge_ns(1'000'000);
  EXPECT_NEAR(calls, 1 + 12, 1);
}

TEST_F(PicTest, HandlerWithoutEoiBlocksFurtherTimerInterrupts) {
  use_fast_timer();
  send_eoi = false;
  pc::charge_ns(5'000'000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(machine_device<pc::Pic>().in_service() & 1, 1);
  pc::outp(pc::kPicCommand, pc::kPicEoi);
  pc::charge_ns(1000);
  EXPECT_EQ(calls, 2);  // the latched request comes at once
}

TEST_F(PicTest, CliHoldsInterruptsOffUntilSti) {
  use_fast_timer();
  pc::cli();
  pc::charge_ns(2'000'000);
  EXPECT_EQ(calls, 0);
  pc::sti();
  pc::charge_ns(1000);
  EXPECT_EQ(calls, 1);
}

bool if_seen_in_handler = true;
void flag_handler() {
  if_seen_in_handler = pc::machine().interrupts_enabled();
  pc::outp(pc::kPicCommand, pc::kPicEoi);
}

TEST_F(PicTest, HandlerRunsWithInterruptsDisabledAndIretRestores) {
  pc::machine().set_vector(8, &flag_handler);
  pc::charge_ns(60'000'000);
  EXPECT_FALSE(if_seen_in_handler);
  EXPECT_TRUE(pc::machine().interrupts_enabled());
}

TEST_F(PicTest, OcwThreeSelectsInServiceRegister) {
  use_fast_timer();
  send_eoi = false;
  pc::charge_ns(200'000);
  pc::outp(pc::kPicCommand, 0x0B);  // read ISR
  EXPECT_EQ(pc::inp(pc::kPicCommand) & 1, 1);
  pc::outp(pc::kPicCommand, 0x0A);             // back to the request register
  EXPECT_EQ(pc::inp(pc::kPicCommand) & 1, 1);  // the next request waits behind it
}

}  // namespace
