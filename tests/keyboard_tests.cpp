// The BIOS keyboard buffer, named and extended keys, Alt codes, and waiting for keys.
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

using KeyboardTest = MachineTest;

TEST_F(KeyboardTest, BufferHoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  for (int i = 0; i < pc::kKeyBufferSize; ++i) {
    EXPECT_TRUE(pc::push_char(static_cast<uint8_t>('a' + i))) << i;
  }
  EXPECT_FALSE(pc::push_char('z'));
  EXPECT_EQ(pc::keys_waiting(), 15);
  for (int i = 0; i < pc::kKeyBufferSize; ++i) EXPECT_EQ(pc::read_key(), 'a' + i);
  EXPECT_EQ(pc::keys_waiting(), 0);
  // Room again once keys are taken, across the ring's wrap.
  EXPECT_TRUE(pc::push_char('x'));
  EXPECT_EQ(pc::read_key(), 'x');
}

TEST_F(KeyboardTest, NamedKeysGiveAsciiOrZeroThenScanCode) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reads;
  };
  const Case cases[] = {
      {"Enter", {13}},      {"Esc", {27}},       {"Space", {32}},     {"Backspace", {8}},
      {"Tab", {9}},         {"F1", {0, 0x3B}},   {"F10", {0, 0x44}},  {"F11", {0, 0x85}},
      {"F12", {0, 0x86}},   {"Up", {0, 0x48}},   {"Down", {0, 0x50}}, {"Left", {0, 0x4B}},
      {"Right", {0, 0x4D}}, {"Home", {0, 0x47}}, {"End", {0, 0x4F}},  {"PgUp", {0, 0x49}},
      {"PgDn", {0, 0x51}},  {"Ins", {0, 0x52}},  {"Del", {0, 0x53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pc::push_named_key(c.name)) << c.name;
    for (const uint8_t expected : c.reads) {
      EXPECT_TRUE(pc::key_pressed()) << c.name;
      EXPECT_EQ(pc::read_key(), expected) << c.name;
    }
    EXPECT_EQ(pc::keys_waiting(), 0) << c.name;
  }
  EXPECT_FALSE(pc::push_named_key("Hyper"));
}

TEST_F(KeyboardTest, ExtendedKeyTakesOneBufferSlot) {
  pc::push_named_key("Left");
  pc::push_char('q');
  EXPECT_EQ(pc::keys_waiting(), 2);
  EXPECT_EQ(pc::read_key(), 0);
  EXPECT_EQ(pc::keys_waiting(), 1);
  EXPECT_EQ(pc::read_key(), pc::scan::kLeft);
  EXPECT_EQ(pc::read_key(), 'q');
}

TEST_F(KeyboardTest, AltKeypadComposesCodeModulo256) {
  struct Case {
    std::vector<uint8_t> digits;
    int expected;  // -1: nothing is put in the buffer
  };
  const Case cases[] = {
      {{2, 1, 9}, 219}, {{2, 5, 7}, 1}, {{0}, -1}, {{2, 5, 6}, -1}, {{0, 6, 5}, 65}, {{7}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "keypad digits "
                 << testing::PrintToString(std::vector<int>(c.digits.begin(), c.digits.end())));
    for (const uint8_t d : c.digits) pc::alt_keypad_digit(d);
    pc::alt_released();
    if (c.expected < 0) {
      EXPECT_EQ(pc::keys_waiting(), 0);
    } else {
      ASSERT_EQ(pc::keys_waiting(), 1);
      EXPECT_EQ(pc::read_key(), c.expected);
      EXPECT_FALSE(pc::key_pressed());  // scan code 0: no second read
    }
  }
  // Alt released without digits gives nothing; push_alt_code does the whole sequence.
  pc::alt_released();
  EXPECT_EQ(pc::keys_waiting(), 0);
  pc::push_alt_code(219);
  EXPECT_EQ(pc::read_key(), 219);
}

// Pushes a key at a chosen virtual time, as the host does.
class TimedKey : public pc::HostLink {
 public:
  void on_host_event() override { pc::push_char('k'); }
};

TEST_F(KeyboardTest, IdlePollsSkipToTheNextEventAndFindTheKey) {
  TimedKey host;
  pc::machine().set_host(&host);
  const pc::time_ns key_time = 300'000'000;
  pc::machine().request_host_event(key_time);
  int polls = 0;
  while (!pc::key_pressed()) ++polls;
  EXPECT_GE(pc::now_ns(), key_time);
  EXPECT_LT(pc::now_ns(), key_time + 1'000'000);
  // 300 ms of polling at 2 us each would be 150000 polls; idle polls skip to each
  // timer tick (about 5 in 300 ms) instead.
  EXPECT_LT(polls, 100);
  EXPECT_EQ(pc::read_key(), 'k');
}

TEST_F(KeyboardTest, ReadKeyWaitsForTheKey) {
  TimedKey host;
  pc::machine().set_host(&host);
  pc::machine().request_host_event(50'000'000);
  EXPECT_EQ(pc::read_key(), 'k');
  EXPECT_GE(pc::now_ns(), 50'000'000);
}

TEST_F(KeyboardTest, PollingChargesTime) {
  const pc::time_ns before = pc::now_ns();
  pc::push_char('a');
  EXPECT_TRUE(pc::key_pressed());
  EXPECT_EQ(pc::now_ns() - before, pc::costs::kKeyPoll_ns);
}

}  // namespace
