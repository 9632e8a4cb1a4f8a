// The wavetable card: a GF1 synthesizer with 32 voices that play signed 8-bit samples
// from 1 MB of on-board DRAM, mixed in hardware to 16-bit stereo at the rate the
// active-voice count gives (44100 Hz for up to 14 voices).
//
// The card answers two blocks of ports, 0x100 apart (its row in device_table.h). A
// program selects a voice and a register, then writes or reads the register through
// the data ports: an 8-bit register through the high data port, a 16-bit register low
// byte first (the write of the high byte stores the value), or as one word OUT to the
// low data port. Voice registers are written by number (0x00..0x0E) and read at
// number + 0x80.
//
// Mixing is lazy: the card renders its output up to the present whenever a port access
// may change what it plays and whenever the host takes the output, so a run stays
// deterministic and an idle card costs nothing.
//
// Volume law. The current-volume register holds a 12-bit logarithmic value v in bits
// 15..4: exponent e = v >> 8, mantissa m = v & 0xFF. Its linear gain is
//     gain(v) = (256 + m) * 2^e / 2^24,
// so each exponent step doubles the level (6.02 dB) and the mantissa steps linearly
// inside one doubling; 0xFFF gives 511/512, 0xF00 exactly 1/2, 0x000 2^-16 (-96 dB,
// which rounds to silence).
//
// Pan law. Pan position p (0..15) splits the voice linearly:
//     left = (15 - p) / 15,  right = p / 15,
// so 0 is full left, 15 full right, and 7 and 8 lie either side of the centre.
//
// A voice's contribution to each side is its interpolated sample (byte x 256) times
// gain(v) times that side's pan factor, truncated towards zero; the voices are summed
// and the sum clipped to 16 bits. A stopped voice contributes nothing. The card has no
// interrupt line to the PIC: its interrupt sources show only in the IRQ status port and
// register 0x8F.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_out.h"
#include "platform/device.h"

namespace pc {

namespace gus {

// Ports, relative to the base port.
inline constexpr uint16_t kMixControl = 0x000;
inline constexpr uint16_t kIrqStatus = 0x006;
inline constexpr uint16_t kVoiceSelect = 0x102;
inline constexpr uint16_t kRegisterSelect = 0x103;
inline constexpr uint16_t kDataLow = 0x104;
inline constexpr uint16_t kDataHigh = 0x105;  // also the 8-bit data port
inline constexpr uint16_t kDramData = 0x107;

// Voice registers (write numbers; read at the number + kRegRead).
inline constexpr uint8_t kRegVoiceControl = 0x00;  // 8-bit
inline constexpr uint8_t kRegFrequency = 0x01;     // 16-bit: step in 1/512 bytes in bits 15..1
inline constexpr uint8_t kRegStartHigh = 0x02;     // address bits 19..7 in bits 12..0
inline constexpr uint8_t kRegStartLow = 0x03;      // address bits 6..0 in 15..9, fraction 8..5
inline constexpr uint8_t kRegEndHigh = 0x04;
inline constexpr uint8_t kRegEndLow = 0x05;
inline constexpr uint8_t kRegRampRate = 0x06;   // 8-bit: step in 5..0, update divider in 7..6
inline constexpr uint8_t kRegRampStart = 0x07;  // 8-bit: volume bits 11..4
inline constexpr uint8_t kRegRampEnd = 0x08;
inline constexpr uint8_t kRegVolume = 0x09;        // 16-bit: 12-bit log volume in bits 15..4
inline constexpr uint8_t kRegAddressHigh = 0x0A;   // address bits 19..7 in bits 12..0
inline constexpr uint8_t kRegAddressLow = 0x0B;    // address bits 6..0 in 15..9, fraction 8..0
inline constexpr uint8_t kRegPan = 0x0C;           // 8-bit: 0 full left .. 15 full right
inline constexpr uint8_t kRegRampControl = 0x0D;   // 8-bit
inline constexpr uint8_t kRegActiveVoices = 0x0E;  // 8-bit: voices - 1 in bits 4..0
inline constexpr uint8_t kRegRead = 0x80;
inline constexpr uint8_t kRegIrqSource = 0x8F;  // read only: the next voice with an IRQ

// Global registers.
inline constexpr uint8_t kRegDramLow = 0x43;   // 16-bit: DRAM address bits 15..0
inline constexpr uint8_t kRegDramHigh = 0x44;  // 8-bit: DRAM address bits 19..16 in 3..0
inline constexpr uint8_t kRegReset = 0x4C;

// Voice control bits.
inline constexpr uint8_t kVoiceStopped = 0x01;
inline constexpr uint8_t kVoiceStop = 0x02;
inline constexpr uint8_t kVoice16Bit = 0x04;  // stored only: voices play 8-bit data
inline constexpr uint8_t kVoiceLoop = 0x08;
inline constexpr uint8_t kVoiceBidirectional = 0x10;
inline constexpr uint8_t kVoiceIrqEnable = 0x20;
inline constexpr uint8_t kVoiceBackward = 0x40;
inline constexpr uint8_t kVoiceIrqPending = 0x80;

// Volume-ramp control bits.
inline constexpr uint8_t kRampStopped = 0x01;
inline constexpr uint8_t kRampStop = 0x02;
inline constexpr uint8_t kRampRollover = 0x04;  // stored only
inline constexpr uint8_t kRampLoop = 0x08;
inline constexpr uint8_t kRampBidirectional = 0x10;
inline constexpr uint8_t kRampIrqEnable = 0x20;
inline constexpr uint8_t kRampDown = 0x40;
inline constexpr uint8_t kRampIrqPending = 0x80;

// Reset register bits.
inline constexpr uint8_t kResetRun = 0x01;  // 0: the synthesizer is held in reset
inline constexpr uint8_t kResetDacEnable = 0x02;
inline constexpr uint8_t kResetIrqEnable = 0x04;

// Mix control bits.
inline constexpr uint8_t kMixLineInOff = 0x01;
inline constexpr uint8_t kMixLineOutOff = 0x02;  // mutes the output
inline constexpr uint8_t kMixLatches = 0x08;

// IRQ status port bits.
inline constexpr uint8_t kIrqWavetable = 0x20;
inline constexpr uint8_t kIrqVolumeRamp = 0x40;

inline constexpr uint32_t kDramBytes = 1u << 20;
inline constexpr int kVoiceCount = 32;
inline constexpr int kMinActiveVoices = 14;
inline constexpr int kAddressFractionBits = 9;

}  // namespace gus

class GusCard final : public Device, public StereoSource {
 public:
  explicit GusCard(uint16_t base_port);
  ~GusCard() override;

  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;
  StereoSource* stereo_source() override { return this; }

  const char* name() const override { return "gus"; }
  std::vector<StereoStream> take_streams() override;

  // Whether the host takes the card's output. Unheard, the card plays on as before
  // (voices, ramps, interrupts) but makes no frames, which costs far less: a host
  // plays part of a song unheard this way. No virtual time passes.
  void set_heard(bool heard);

  // Inspection for tests and hosts.
  int output_rate_hz() const;                 // at the active-voice count now set
  uint8_t dram_byte(uint32_t address) const;  // wraps at 20 bits, as the card's own accesses

 private:
  class Impl;  // registers, DRAM, voices and the output timeline
  uint16_t base_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
