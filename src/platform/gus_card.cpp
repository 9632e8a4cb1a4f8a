// The wavetable card's ports and registers: voice and register select, the data ports,
// the DRAM window, the reset and mix-control registers, and the output timeline that
// turns the voices into stereo streams as virtual time passes.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/gus.h"
#include "platform/gus_voices.h"
#include "platform/machine.h"

namespace pc {

namespace {

using namespace gus;

__extension__ using i128 = __int128;

// Output rate by active-voice count 14..32: one voice is served every 1.6197 us.
constexpr std::array<int, kVoiceCount - kMinActiveVoices + 1> kOutputRate_hz = {
    44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
    25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};

constexpr uint8_t kVoiceNumberMask = 0x1F;
constexpr uint8_t kActiveVoicesMask = 0x1F;
constexpr uint8_t kDramHighMask = 0x0F;
constexpr uint8_t kPanMask = 0x0F;
constexpr uint8_t kIrqSourceNone = 0xE0;  // bits 7 and 6 low mark a pending source
constexpr uint8_t kIrqSourceWavetable = 0x80;
constexpr uint8_t kIrqSourceRamp = 0x40;
constexpr uint8_t kPowerOnActiveVoices = kMinActiveVoices - 1;

bool is_16bit_register(uint8_t reg) {
  switch (reg) {
    case kRegFrequency:
    case kRegStartHigh:
    case kRegStartLow:
    case kRegEndHigh:
    case kRegEndLow:
    case kRegVolume:
    case kRegAddressHigh:
    case kRegAddressLow:
    case kRegDramLow:
    case 0x42:  // DMA start address
      return true;
    default:
      return false;
  }
}

struct FreeDram {
  void operator()(Dram* dram) const { std::free(dram); }
};

std::unique_ptr<Dram, FreeDram> zeroed_dram() {
  auto* dram = static_cast<Dram*>(std::calloc(1, sizeof(Dram)));
  if (dram == nullptr) throw std::bad_alloc();
  return std::unique_ptr<Dram, FreeDram>(dram);
}

}  // namespace

class GusCard::Impl {
 public:
  explicit Impl(uint16_t base) : base_(base) {}

  void reset() {
    voices_.fill(Voice{});
    if (dram_written_) dram_->fill(0);
    dram_written_ = false;
    globals_.fill(0);
    voice_select_ = 0;
    register_select_ = 0;
    data_low_ = 0;
    active_voices_reg_ = kPowerOnActiveVoices;
    reset_reg_ = 0;
    mix_ = 0;
    running_ = false;
    segment_start_ns_ = 0;
    segment_rate_hz_ = 0;
    frames_done_ = 0;
    next_frame_end_ns_ = 0;
    stream_ = {};
    finished_.clear();
  }

  uint8_t read_port(uint16_t port) {
    switch (static_cast<uint16_t>(port - base_)) {
      case kIrqStatus:
        catch_up();
        return irq_status();
      case kVoiceSelect:
        return voice_select_;
      case kRegisterSelect:
        return register_select_;
      case kDataLow:
        catch_up();
        return static_cast<uint8_t>(read_register());
      case kDataHigh:
        catch_up();
        return is_16bit_register(register_select_ & ~kRegRead)
                   ? static_cast<uint8_t>(read_register() >> 8)
                   : static_cast<uint8_t>(read_register());
      case kDramData:
        return (*dram_)[dram_address()];
      default:
        return 0xFF;
    }
  }

  void write_port(uint16_t port, uint8_t value) {
    switch (static_cast<uint16_t>(port - base_)) {
      case kMixControl:
        catch_up();
        set_mix(value);
        break;
      case kVoiceSelect:
        voice_select_ = value;
        break;
      case kRegisterSelect:
        register_select_ = value;
        break;
      case kDataLow:
        data_low_ = value;
        break;
      case kDataHigh:
        catch_up();
        if (is_16bit_register(register_select_)) {
          write_register(register_select_, static_cast<uint16_t>(data_low_ | (value << 8)));
        } else {
          write_register(register_select_, value);
        }
        break;
      case kDramData:
        catch_up();
        (*dram_)[dram_address()] = value;
        dram_written_ = true;
        break;
      default:
        break;
    }
  }

  std::vector<StereoStream> take_streams() {
    catch_up();
    close_stream();
    return std::exchange(finished_, {});
  }

  void set_heard(bool heard) {
    catch_up();
    const bool was_audible = audible();
    heard_ = heard;
    if (audible() != was_audible) close_stream();
  }

  int output_rate_hz() const {
    const int voices =
        std::max<int>(kMinActiveVoices, (active_voices_reg_ & kActiveVoicesMask) + 1);
    return kOutputRate_hz[voices - kMinActiveVoices];
  }
  uint8_t dram_byte(uint32_t address) const { return (*dram_)[address & (kDramBytes - 1)]; }

 private:
  Voice& voice() { return voices_[voice_select_ & kVoiceNumberMask]; }
  uint32_t dram_address() const {
    return ((globals_[kRegDramHigh] & kDramHighMask) << 16) | globals_[kRegDramLow];
  }
  int active_voices() const {
    return std::max<int>(kMinActiveVoices, (active_voices_reg_ & kActiveVoicesMask) + 1);
  }
  bool audible() const {
    return heard_ && (reset_reg_ & kResetDacEnable) != 0 && (mix_ & kMixLineOutOff) == 0;
  }

  // ---- registers ----

  void write_register(uint8_t reg, uint16_t value) {
    Voice& v = voice();
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (reg) {
      case kRegVoiceControl:
        v.control = byte;
        break;
      case kRegFrequency:
        v.frequency = value;
        break;
      case kRegStartHigh:
        v.start = with_position_high(v.start, value);
        break;
      case kRegStartLow:
        v.start = with_position_low(v.start, value);
        break;
      case kRegEndHigh:
        v.end = with_position_high(v.end, value);
        break;
      case kRegEndLow:
        v.end = with_position_low(v.end, value);
        break;
      case kRegRampRate:
        v.ramp_rate = byte;
        break;
      case kRegRampStart:
        v.ramp_start = byte;
        break;
      case kRegRampEnd:
        v.ramp_end = byte;
        break;
      case kRegVolume:
        v.volume = value;
        break;
      case kRegAddressHigh:
        v.position = with_position_high(v.position, value);
        break;
      case kRegAddressLow:
        v.position = with_position_low(v.position, value);
        break;
      case kRegPan:
        v.pan = byte & kPanMask;
        break;
      case kRegRampControl:
        v.ramp_control = byte;
        v.ramp_wait = 0;
        break;
      case kRegActiveVoices:
        set_active_voices(byte);
        break;
      case kRegReset:
        set_reset(byte);
        break;
      default:
        if (reg >= 0x40 && reg < kRegRead) globals_[reg] = value;
        break;
    }
  }

  uint16_t read_register() {
    const uint8_t reg = register_select_;
    if (reg < kRegRead) return reg >= 0x40 ? globals_[reg] : 0xFFFF;
    const Voice& v = voice();
    switch (static_cast<uint8_t>(reg - kRegRead)) {
      case kRegVoiceControl:
        return v.control;
      case kRegFrequency:
        return v.frequency;
      case kRegStartHigh:
        return position_high(v.start);
      case kRegStartLow:
        return position_low(v.start);
      case kRegEndHigh:
        return position_high(v.end);
      case kRegEndLow:
        return position_low(v.end);
      case kRegRampRate:
        return v.ramp_rate;
      case kRegRampStart:
        return v.ramp_start;
      case kRegRampEnd:
        return v.ramp_end;
      case kRegVolume:
        return v.volume;
      case kRegAddressHigh:
        return position_high(v.position);
      case kRegAddressLow:
        return position_low(v.position);
      case kRegPan:
        return v.pan;
      case kRegRampControl:
        return v.ramp_control;
      case kRegActiveVoices:
        return active_voices_reg_;
      case kRegIrqSource & ~kRegRead:
        return take_irq_source();
      default:
        return 0xFFFF;
    }
  }

  // The lowest voice with an interrupt pending: its number, with bit 7 low for the
  // end of its range and bit 6 low for the end of its ramp. Reading clears both.
  uint8_t take_irq_source() {
    for (int n = 0; n < kVoiceCount; ++n) {
      Voice& v = voices_[n];
      const bool wave = (v.control & kVoiceIrqPending) != 0;
      const bool ramp = (v.ramp_control & kRampIrqPending) != 0;
      if (!wave && !ramp) continue;
      v.control &= ~kVoiceIrqPending;
      v.ramp_control &= ~kRampIrqPending;
      uint8_t source = kIrqSourceNone | static_cast<uint8_t>(n);
      if (wave) source &= ~kIrqSourceWavetable;
      if (ramp) source &= ~kIrqSourceRamp;
      return source;
    }
    return kIrqSourceNone | kVoiceNumberMask;
  }

  uint8_t irq_status() const {
    uint8_t status = 0;
    for (const Voice& v : voices_) {
      if (v.control & kVoiceIrqPending) status |= kIrqWavetable;
      if (v.ramp_control & kRampIrqPending) status |= kIrqVolumeRamp;
    }
    return status;
  }

  // ---- output timeline ----
  //
  // While the synthesizer runs, frame k of the current segment ends at
  // segment_start + (k + 1) / rate; catch_up() runs every frame that has ended by now.
  // A change of rate starts a new segment where the last frame ended.

  void set_reset(uint8_t value) {
    const bool was_running = running_;
    const bool was_audible = audible();
    reset_reg_ = value;
    running_ = (value & kResetRun) != 0;
    if (running_ && !was_running) start_segment(now_ns());
    if (!running_ || audible() != was_audible) close_stream();
  }

  void set_mix(uint8_t value) {
    const bool was_audible = audible();
    mix_ = value;
    if (audible() != was_audible) close_stream();
  }

  void set_active_voices(uint8_t value) {
    const int old_rate = output_rate_hz();
    active_voices_reg_ = value;
    if (running_ && output_rate_hz() != old_rate) {
      close_stream();
      start_segment(frame_time_ns(frames_done_));
    }
  }

  void start_segment(time_ns start_ns) {
    segment_start_ns_ = start_ns;
    segment_rate_hz_ = output_rate_hz();
    frames_done_ = 0;
    next_frame_end_ns_ = frame_end_ns(frames_done_);
  }

  // The first moment by which frame `frame` has ended: the least elapsed time t with
  // t * rate >= (frame + 1) seconds.
  time_ns frame_end_ns(int64_t frame) const {
    const i128 scaled = static_cast<i128>(frame + 1) * kNsPerSecond;
    return segment_start_ns_ +
           static_cast<time_ns>((scaled + segment_rate_hz_ - 1) / segment_rate_hz_);
  }

  time_ns frame_time_ns(int64_t frame) const {
    return segment_start_ns_ +
           static_cast<time_ns>(static_cast<i128>(frame) * kNsPerSecond / segment_rate_hz_);
  }

  // Runs the frames that have ended by now; most port accesses find none.
  void catch_up() {
    if (running_ && now_ns() >= next_frame_end_ns_) [[unlikely]]
      run_ended_frames();
  }

  [[gnu::noinline]] void run_ended_frames() {
    const time_ns elapsed = now_ns() - segment_start_ns_;
    const int64_t due =
        static_cast<int64_t>(static_cast<i128>(elapsed) * segment_rate_hz_ / kNsPerSecond);
    const int64_t frames = due - frames_done_;
    if (frames <= 0) return;
    int16_t* out = nullptr;
    if (audible()) {
      if (stream_.samples.empty()) {
        stream_.rate_hz = segment_rate_hz_;
        stream_.start_ns = frame_time_ns(frames_done_);
      }
      const size_t used = stream_.samples.size();
      stream_.samples.resize(used + 2 * static_cast<size_t>(frames));
      out = stream_.samples.data() + used;
    }
    run_voices(voices_, active_voices(), *dram_, frames, out);
    frames_done_ = due;
    next_frame_end_ns_ = frame_end_ns(frames_done_);
  }

  void close_stream() {
    if (!stream_.samples.empty()) finished_.push_back(std::move(stream_));
    stream_ = {};
  }

  uint16_t base_;
  Voices voices_{};
  // The megabyte comes zeroed from the system, so a card that is never written costs
  // no memory; a reset clears it again only after a write.
  std::unique_ptr<Dram, FreeDram> dram_ = zeroed_dram();
  bool dram_written_ = false;
  std::array<uint16_t, kRegRead> globals_{};  // the global registers as written
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_ = 0;
  uint8_t active_voices_reg_ = kPowerOnActiveVoices;
  uint8_t reset_reg_ = 0;
  uint8_t mix_ = 0;
  bool heard_ = true;  // the host listens (a reset leaves it as it is)
  bool running_ = false;
  time_ns segment_start_ns_ = 0;
  int segment_rate_hz_ = 0;
  int64_t frames_done_ = 0;
  time_ns next_frame_end_ns_ = 0;  // catch_up() has nothing to run before this
  StereoStream stream_;
  std::vector<StereoStream> finished_;
};

GusCard::GusCard(uint16_t base_port) : base_(base_port), impl_(std::make_unique<Impl>(base_port)) {}
GusCard::~GusCard() = default;

void GusCard::reset() {
  impl_->reset();
}
std::string_view GusCard::title() const {
  return kGusDevice.title;
}
std::vector<PortRange> GusCard::ports() const {
  return kGusDevice.ports_at(base_);
}
uint8_t GusCard::read_port(uint16_t port) {
  return impl_->read_port(port);
}
void GusCard::write_port(uint16_t port, uint8_t value) {
  impl_->write_port(port, value);
}
std::vector<StereoStream> GusCard::take_streams() {
  return impl_->take_streams();
}
void GusCard::set_heard(bool heard) {
  impl_->set_heard(heard);
}

int GusCard::output_rate_hz() const {
  return impl_->output_rate_hz();
}
uint8_t GusCard::dram_byte(uint32_t address) const {
  return impl_->dram_byte(address);
}

}  // namespace pc
