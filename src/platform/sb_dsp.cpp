// The Sound Blaster DSP: its command set and the timing of its handshakes.
#include "platform/sb_dsp.h"

#include <array>

#include "platform/device_table.h"
#include "platform/machine.h"

namespace pc {

namespace {

// Bit 7 of the status ports; the other bits read as ones.
constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kStatusIdle = 0x7F;
// After each byte written the DSP is busy for this long (bit 7 of the write port).
constexpr int64_t kDspWriteBusy_ns = 2'000;
constexpr size_t kMaxAnswerBytes = 16;

// DSP commands.
constexpr uint8_t kCmdDirectDac = 0x10;
constexpr uint8_t kCmdDirectAdc = 0x20;
constexpr uint8_t kCmdSpeakerOn = 0xD1;
constexpr uint8_t kCmdSpeakerOff = 0xD3;
constexpr uint8_t kCmdSpeakerStatus = 0xD8;
constexpr uint8_t kCmdIdentify = 0xE0;
constexpr uint8_t kCmdVersion = 0xE1;
constexpr uint8_t kCmdWriteTest = 0xE4;
constexpr uint8_t kCmdReadTest = 0xE8;
constexpr uint8_t kVersionMajor = 2, kVersionMinor = 1;

// Argument bytes of the commands the DSP knows; the others take none.
constexpr int argument_count(uint8_t command) {
  switch (command) {
    case kCmdDirectDac:
    case 0x40:  // time constant
    case kCmdIdentify:
    case 0xE2:  // DMA identification
    case kCmdWriteTest:
      return 1;
    case 0x14:  // 8-bit DMA output, length - 1
    case 0x16:  // 2-bit ADPCM output
    case 0x17:  // the same with a reference byte
    case 0x24:  // 8-bit DMA input
    case 0x48:  // block size
    case 0x74:  // 4-bit ADPCM output
    case 0x75:  // the same with a reference byte
    case 0x76:  // 2.6-bit ADPCM output
    case 0x77:  // the same with a reference byte
    case 0x80:  // silence block
      return 2;
    default:
      return 0;
  }
}

// The same as a table: a program playing samples sends a command byte every sample.
constexpr std::array<uint8_t, 256> kArgumentCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (int c = 0; c < 256; ++c)
    counts[c] = static_cast<uint8_t>(argument_count(static_cast<uint8_t>(c)));
  return counts;
}();

}  // namespace

std::string_view SbDsp::title() const {
  return kSbDevice.title;
}

std::vector<PortRange> SbDsp::ports() const {
  return kSbDevice.ports_at(base_);
}

void SbDsp::reset() {
  reset_line_ = false;
  answer_due_ns_ = kNever;
  busy_until_ns_ = 0;
  busy_before_reset_ns_ = 0;
  answers_.clear();
  last_read_ = 0;
  arguments_needed_ = 0;
  test_byte_ = 0;
  speaker_on_ = false;
  dac_level_ = LevelOutput::kSilence;
  output_.reset();
}

uint8_t SbDsp::read_port(uint16_t port) {
  // The write port's busy bit first: a program polls it before every byte it writes.
  if (port == write_port_) {
    return now_ns() < busy_until_ns_ ? kStatusIdle | kStatusBit : kStatusIdle;
  }
  return read_answer_port(port);
}

uint8_t SbDsp::read_answer_port(uint16_t port) {
  switch (port - base_) {
    case kSbReadData:
      collect_reset_answer();
      if (!answers_.empty()) {
        last_read_ = answers_.front();
        answers_.pop_front();
      }
      return last_read_;
    case kSbReadStatus:
      collect_reset_answer();
      return answers_.empty() ? kStatusIdle : kStatusIdle | kStatusBit;
    default:
      return 0xFF;
  }
}

void SbDsp::write_port(uint16_t port, uint8_t value) {
  // The write port first: a program playing samples writes it twice a sample.
  if (port == write_port_) {
    if (reset_line_) return;
    busy_until_ns_ = now_ns() + kDspWriteBusy_ns;
    take_byte(value);
  } else if (port - base_ == kSbReset) {
    write_reset(value);
  }
}

// While the reset line is high the write port reads busy; once it is low again, as
// busy as it was before.
void SbDsp::write_reset(uint8_t value) {
  if ((value & 1) != 0) {
    if (reset_line_) return;
    reset_line_ = true;
    busy_before_reset_ns_ = busy_until_ns_;
    busy_until_ns_ = kNever;
  } else if (reset_line_) {
    reset_line_ = false;
    busy_until_ns_ = busy_before_reset_ns_;
    restart();
  }
}

// The reset pulse ended: the DSP starts over and answers 0xAA once it is ready.
void SbDsp::restart() {
  answers_.clear();
  arguments_needed_ = 0;
  speaker_on_ = false;
  dac_level_ = LevelOutput::kSilence;
  output_.set(LevelOutput::kSilence);
  answer_due_ns_ = now_ns() + kDspResetDelay_ns;
}

void SbDsp::collect_reset_answer() {
  if (now_ns() < answer_due_ns_) return;
  answer_due_ns_ = kNever;
  answer(kDspReady);
}

void SbDsp::answer(uint8_t value) {
  if (answers_.size() < kMaxAnswerBytes) answers_.push_back(value);
}

// A byte is a command unless the command before still waits for arguments.
inline void SbDsp::take_byte(uint8_t value) {
  if (arguments_needed_ > 0) {
    arguments_[argument_index_++] = value;
    if (--arguments_needed_ == 0) execute(command_);
    return;
  }
  command_ = value;
  arguments_needed_ = kArgumentCounts[value];
  argument_index_ = 0;
  if (arguments_needed_ == 0) execute(command_);
}

// Direct output, a command every sample, comes before the switch over the others.
inline void SbDsp::execute(uint8_t command) {
  if (command == kCmdDirectDac) {
    dac_level_ = arguments_[0];
    update_output();
    return;
  }
  execute_other(command);
}

void SbDsp::execute_other(uint8_t command) {
  switch (command) {
    case kCmdDirectAdc:
      answer(LevelOutput::kSilence);
      break;  // nothing at the input
    case kCmdSpeakerOn:
      speaker_on_ = true;
      update_output();
      break;
    case kCmdSpeakerOff:
      speaker_on_ = false;
      update_output();
      break;
    case kCmdSpeakerStatus:
      answer(speaker_on_ ? 0xFF : 0x00);
      break;
    case kCmdIdentify:
      answer(static_cast<uint8_t>(~arguments_[0]));
      break;
    case kCmdVersion:
      answer(kVersionMajor);
      answer(kVersionMinor);
      break;
    case kCmdWriteTest:
      test_byte_ = arguments_[0];
      break;
    case kCmdReadTest:
      answer(test_byte_);
      break;
    default:
      break;  // taken with its arguments and ignored
  }
}

}  // namespace pc
