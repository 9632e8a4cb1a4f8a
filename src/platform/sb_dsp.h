// The Sound Blaster DSP as far as a program driving its DAC directly sees it, at a
// configurable base port: the reset handshake, the write and read-data status bits,
// direct 8-bit output, the speaker switch and a few identification commands.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/device.h"
#include "platform/level_output.h"

namespace pc {

// Ports, counted from the base port.
inline constexpr uint16_t kSbReset = 0x6;
inline constexpr uint16_t kSbReadData = 0xA;
inline constexpr uint16_t kSbWrite = 0xC;
inline constexpr uint16_t kSbReadStatus = 0xE;

inline constexpr uint8_t kDspReady = 0xAA;
inline constexpr int64_t kDspResetDelay_ns = 20'000;

class SbDsp final : public Device {
 public:
  explicit SbDsp(uint16_t base_port)
      : base_(base_port), write_port_(static_cast<uint16_t>(base_port + kSbWrite)) {}

  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;
  AudioSource* audio_source() override { return output_.source(); }

  bool speaker_on() const { return speaker_on_; }
  uint8_t dac_level() const { return dac_level_; }

 private:
  // Out of line, as is every command but direct output: the sample path, a poll of the
  // write port's busy bit and a byte written to it, stays small.
  [[gnu::noinline]] uint8_t read_answer_port(uint16_t port);
  [[gnu::noinline]] void write_reset(uint8_t value);
  void restart();
  void collect_reset_answer();
  void answer(uint8_t value);
  void take_byte(uint8_t value);
  void execute(uint8_t command);
  [[gnu::noinline]] void execute_other(uint8_t command);
  // With the speaker off the DAC is not heard.
  void update_output() { output_.set(speaker_on_ ? dac_level_ : LevelOutput::kSilence); }

  uint16_t base_;
  uint16_t write_port_;  // base_ + kSbWrite, the port of the sample path
  bool reset_line_ = false;
  time_ns answer_due_ns_ = kNever;
  time_ns busy_until_ns_ = 0;  // the write port reads busy until then (kNever: in reset)
  time_ns busy_before_reset_ns_ = 0;
  std::deque<uint8_t> answers_;
  uint8_t last_read_ = 0;
  uint8_t command_ = 0;
  int arguments_needed_ = 0;  // argument bytes command_ still waits for
  int argument_index_ = 0;
  uint8_t arguments_[2] = {};
  uint8_t test_byte_ = 0;
  bool speaker_on_ = false;
  uint8_t dac_level_ = LevelOutput::kSilence;
  LevelOutput output_{"sb"};
};

}  // namespace pc
