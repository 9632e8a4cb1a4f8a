// The VGA card as a device of the machine: port routing, the vertical retrace clock
// and input status register 1.
#include "platform/vga.h"

#include "platform/costs.h"
#include "platform/device_table.h"
#include "platform/machine.h"
#include "platform/vga_dac.h"
#include "platform/vga_internal.h"

namespace pc {

namespace vga {

State g_state;
bool g_picture_changed = false;
uint64_t g_picture_changes = 0;

namespace {

constexpr int64_t kNsPerSecondMilli = kNsPerSecond * 1000;  // ns per second, times 1000
constexpr uint8_t kDisplayDisabledBit = 0x01;

// floor(a * b / c) for a >= 0 without overflow for the magnitudes used here.
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  const int64_t q = a / c;
  const int64_t r = a % c;
  return q * b + (r * b) / c;
}

}  // namespace

time_ns retrace_start_ns(uint64_t frame) {
  return mul_div(static_cast<int64_t>(frame), kNsPerSecondMilli, kRefreshMilliHz);
}

namespace {

// The frame whose retrace began last at or before some time t >= 0: its index, and
// when its retrace and the next one begin.
struct FrameSpan {
  uint64_t k = 0;
  time_ns start = 0;
  time_ns next = 0;
};

// The frame asked about is nearly always the one asked about last: remember it.
FrameSpan g_cached_span;

[[gnu::noinline]] const FrameSpan& find_frame_span(time_ns t) {
  uint64_t k = t <= 0 ? 0 : static_cast<uint64_t>(mul_div(t, kRefreshMilliHz, kNsPerSecondMilli));
  while (retrace_start_ns(k + 1) <= t) ++k;
  while (k > 0 && retrace_start_ns(k) > t) --k;
  g_cached_span = {k, retrace_start_ns(k), retrace_start_ns(k + 1)};
  return g_cached_span;
}

inline const FrameSpan& frame_span_at(time_ns t) {
  if (t >= g_cached_span.start && t < g_cached_span.next) return g_cached_span;
  return find_frame_span(t);
}

}  // namespace

uint64_t retrace_index_at(time_ns t) {
  if (t <= 0) return 0;
  return frame_span_at(t).k;
}

bool in_retrace_at(time_ns t) {
  if (t < 0) return false;
  return t - frame_span_at(t).start < kRetraceLength_ns;
}

time_ns next_edge_after(time_ns t) {
  if (t < 0) return 0;
  const FrameSpan& span = frame_span_at(t);
  const time_ns end = span.start + kRetraceLength_ns;
  return t < end ? end : span.next;
}

}  // namespace vga

// Frame 0's retrace begins at power-on, before anyone can be told of it.
void VgaCard::reset() {
  vga::picture_changed();
  vga::State& s = vga::state();
  s = {};
  s.retraces_announced = 1;
  s.next_edge_ns = vga::next_edge_after(0);
}

std::string_view VgaCard::title() const {
  return kVgaDevice.title;
}

std::vector<PortRange> VgaCard::ports() const {
  return kVgaDevice.ports_at(0);
}

// Reading the status register resets the attribute flip-flop. A poll that finds the
// same retrace state as the poll just before it, with nothing but this port access
// charged between them, is an idle wait: it answers what it found, then time skips
// to the machine's next event, so the next poll of the loop sees what comes then.
inline uint8_t VgaCard::read_input_status() {
  vga::State& s = vga::state();
  s.attr_expect_data = false;
  Machine& m = machine();
  const time_ns now = m.now();
  const uint8_t status = vga::in_retrace_at(now) ? (kRetraceBit | vga::kDisplayDisabledBit) : 0;
  const time_ns last = s.last_status_read_ns;
  s.last_status_read_ns = now;
  if (last >= 0 && now == last + costs::kPortAccess_ns && vga::next_edge_after(last) > now) {
    // Two idle polls in a row with nothing charged between them skip to the next event.
    m.skip_to_next_event();
    s.last_status_read_ns = -1;
  }
  return status;
}

uint8_t VgaCard::read_port(uint16_t port) {
  // Input status first: retrace waits poll it all the time.
  if (port == kInputStatus1) return read_input_status();
  vga::State& s = vga::state();
  switch (port) {
    case kAttrIndex:
    case vga::kAttrDataRead:
      return vga::attr_read(port);
    case kSeqIndex:
    case kSeqData:
      return s.seq.read(port);
    case vga::kDacPelMask:
    case kDacReadIndex:
    case kDacWriteIndex:
      return vga::dac_read(port);
    case kDacData:  // a case of its own, so that the DAC's own dispatch folds away
      return vga::dac_read(kDacData);
    case vga::kMiscOutputRead:
      return s.misc_output;
    case vga::kGcIndex:
    case vga::kGcData:
      return s.gc.read(port);
    case kCrtcIndex:
    case kCrtcData:
      return s.crtc.read(port);
    default:
      return 0xFF;
  }
}

void VgaCard::write_port(uint16_t port, uint8_t value) {
  vga::picture_changed();
  // The palette's data port first: palette effects write it thousands of times a frame.
  if (port == kDacData) {
    vga::dac_write(kDacData, value);
    return;
  }
  vga::State& s = vga::state();
  switch (port) {
    case kAttrIndex:
      vga::attr_write(value);
      break;
    case vga::kMiscOutputWrite:
      s.misc_output = value;
      break;
    case kSeqIndex:
    case kSeqData:
      s.seq.write(port, value);
      break;
    case vga::kDacPelMask:
    case kDacReadIndex:
    case kDacWriteIndex:
      vga::dac_write(port, value);
      break;
    case vga::kGcIndex:
    case vga::kGcData:
      s.gc.write(port, value);
      break;
    case kCrtcIndex:
    case kCrtcData:
      s.crtc.write(port, value);
      break;
    default:
      break;
  }
}

// Each retrace start hands the finished frame to the host; the end edges are events
// too, so that a skipped idle poll lands exactly on either edge.
void VgaCard::advance(time_ns now) {
  vga::State& s = vga::state();
  const uint64_t last = vga::retrace_index_at(now);
  while (s.retraces_announced <= last) {
    const uint64_t index = s.retraces_announced++;
    if (HostLink* host = machine().host()) host->on_retrace(index);
  }
  s.next_edge_ns = vga::next_edge_after(now);
}

time_ns VgaCard::next_event_ns() const {
  return vga::state().next_edge_ns;
}

std::array<uint8_t, 768> dac_contents() {
  return vga::state().dac;
}

bool in_retrace() {
  return vga::in_retrace_at(now_ns());
}

PictureStamp picture_stamp() {
  // The text modes' cursor blinks every 8 frames and their characters every 16.
  constexpr uint64_t kBlinkStepFrames = 8;
  if (vga::g_picture_changed) {
    vga::g_picture_changed = false;
    ++vga::g_picture_changes;
  }
  return {vga::g_picture_changes, vga::graphics_mode() ? 0 : frames_begun() / kBlinkStepFrames};
}

uint64_t frames_begun() {
  const time_ns now = now_ns();
  return now < 0 ? 0 : vga::retrace_index_at(now) + 1;
}

}  // namespace pc
