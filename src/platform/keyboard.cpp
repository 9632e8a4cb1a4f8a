// The BIOS keyboard buffer and the Crt-style KeyPressed / ReadKey on top of it.
#include "platform/keyboard.h"

#include <array>
#include <string_view>

#include "platform/costs.h"
#include "platform/machine.h"
#include "platform/subsystems.h"

namespace pc {

namespace {

struct Key {
  uint8_t ascii;
  uint8_t scan_code;
};

struct KeyboardState {
  std::array<Key, kKeyBufferSize> buffer{};
  int head = 0;  // oldest key
  int count = 0;
  // ReadKey gave 0 for an extended key; its scan code comes with the next call.
  uint8_t pending_scan = 0;
  bool alt_composing = false;
  uint8_t alt_value = 0;                    // the BIOS keeps the composed code in one byte
  std::optional<time_ns> waiting_since_ns;  // ReadKey found the buffer empty then
} g_keyboard;

// Scan codes of the US layout, by ASCII code 32..126 (0 = no key of its own).
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

constexpr uint8_t kAsciiBackspace = 8, kAsciiTab = 9, kAsciiEnter = 13, kAsciiEsc = 27;

uint8_t scan_code_of(uint8_t ch) {
  switch (ch) {
    case kAsciiBackspace:
      return scan::kBackspace;
    case kAsciiTab:
      return scan::kTab;
    case kAsciiEnter:
      return scan::kEnter;
    case kAsciiEsc:
      return scan::kEsc;
    default:
      break;
  }
  if (ch >= 32 && ch <= 126) return kPrintableScan[ch - 32];
  // Ctrl+letter gives codes 1..26 on the letter's key.
  if (ch >= 1 && ch <= 26) return kPrintableScan['a' - 32 + ch - 1];
  return 0;
}

struct NamedKey {
  std::string_view name;
  uint8_t ascii;
  uint8_t scan_code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", kAsciiEnter, scan::kEnter},
    {"Esc", kAsciiEsc, scan::kEsc},
    {"Space", ' ', scan::kSpace},
    {"Backspace", kAsciiBackspace, scan::kBackspace},
    {"Tab", kAsciiTab, scan::kTab},
    {"Up", 0, scan::kUp},
    {"Down", 0, scan::kDown},
    {"Left", 0, scan::kLeft},
    {"Right", 0, scan::kRight},
    {"Home", 0, scan::kHome},
    {"End", 0, scan::kEnd},
    {"PgUp", 0, scan::kPgUp},
    {"PgDn", 0, scan::kPgDn},
    {"Ins", 0, scan::kIns},
    {"Del", 0, scan::kDel},
    {"F1", 0, scan::kF1},
    {"F2", 0, scan::kF1 + 1},
    {"F3", 0, scan::kF1 + 2},
    {"F4", 0, scan::kF1 + 3},
    {"F5", 0, scan::kF1 + 4},
    {"F6", 0, scan::kF1 + 5},
    {"F7", 0, scan::kF1 + 6},
    {"F8", 0, scan::kF1 + 7},
    {"F9", 0, scan::kF1 + 8},
    {"F10", 0, scan::kF10},
    {"F11", 0, scan::kF11},
    {"F12", 0, scan::kF12},
};

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Key take_key() {
  const Key key = g_keyboard.buffer[g_keyboard.head];
  g_keyboard.head = (g_keyboard.head + 1) % kKeyBufferSize;
  --g_keyboard.count;
  return key;
}

}  // namespace

void reset_keyboard() {
  g_keyboard = {};
}

bool push_key(uint8_t ascii, uint8_t scan_code) {
  if (g_keyboard.count == kKeyBufferSize) return false;  // the BIOS beeps and drops it
  const int tail = (g_keyboard.head + g_keyboard.count) % kKeyBufferSize;
  g_keyboard.buffer[tail] = {ascii, scan_code};
  ++g_keyboard.count;
  return true;
}

bool push_char(uint8_t ch) {
  return push_key(ch, scan_code_of(ch));
}

bool push_named_key(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (names_equal(key.name, name)) {
      push_key(key.ascii, key.scan_code);
      return true;
    }
  }
  return false;
}

void alt_keypad_digit(uint8_t digit) {
  if (digit > 9) return;
  g_keyboard.alt_composing = true;
  g_keyboard.alt_value = static_cast<uint8_t>(g_keyboard.alt_value * 10 + digit);
}

void alt_released() {
  if (g_keyboard.alt_composing && g_keyboard.alt_value != 0) push_key(g_keyboard.alt_value, 0);
  g_keyboard.alt_composing = false;
  g_keyboard.alt_value = 0;
}

void push_alt_code(uint8_t code) {
  if (code >= 100) alt_keypad_digit(code / 100);
  if (code >= 10) alt_keypad_digit(code / 10 % 10);
  alt_keypad_digit(code % 10);
  alt_released();
}

int keys_waiting() {
  return g_keyboard.count;
}

std::optional<time_ns> read_key_waiting_since() {
  return g_keyboard.waiting_since_ns;
}

bool key_pressed() {
  if (g_keyboard.pending_scan != 0 || g_keyboard.count > 0) {
    charge_ns(costs::kKeyPoll_ns);
    return true;
  }
  machine().idle_poll(costs::kKeyPoll_ns);
  // A key may have arrived while the poll's time passed.
  return g_keyboard.count > 0;
}

uint8_t read_key() {
  if (g_keyboard.pending_scan != 0) {
    const uint8_t scan_code = g_keyboard.pending_scan;
    g_keyboard.pending_scan = 0;
    charge_ns(costs::kKeyPoll_ns);
    return scan_code;
  }
  if (g_keyboard.count == 0) {
    g_keyboard.waiting_since_ns = now_ns();
    while (g_keyboard.count == 0) machine().idle_poll(costs::kKeyPoll_ns);
    g_keyboard.waiting_since_ns.reset();
  }
  charge_ns(costs::kKeyPoll_ns);
  const Key key = take_key();
  if (key.ascii == 0) g_keyboard.pending_scan = key.scan_code;
  return key.ascii;
}

}  // namespace pc
