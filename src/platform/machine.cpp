// The machine: its reset with a device list, the port map, interrupt vectors, virtual time
// and the event loop.
#include "platform/machine.h"

#include <algorithm>
#include <utility>

#include "platform/costs.h"
#include "platform/device_table.h"
#include "platform/subsystems.h"

namespace pc {

namespace detail {
Machine g_machine;
}

InterruptHandler get_int_vec(uint8_t n) {
  charge_ns(costs::kDosCall_ns / 10);
  return machine().vector(n);
}

void set_int_vec(uint8_t n, InterruptHandler handler) {
  charge_ns(costs::kDosCall_ns / 10);
  machine().set_vector(n, handler);
}

namespace {

// Refuses devices of which two answer one port, or whose ports run past FFFF.
void check_ports(const DeviceList& devices) {
  for (size_t i = 0; i < devices.size(); ++i) {
    for (const PortRange range : devices[i]->ports()) {
      if (uint32_t{range.first} + range.count > 0x10000) {
        throw PortConflict("the " + std::string(devices[i]->title()) + " at " +
                           port_text(range.first) + " runs past the last port, FFFF");
      }
      for (size_t j = 0; j < i; ++j) {
        for (const PortRange other : devices[j]->ports()) {
          if (range.first < uint32_t{other.first} + other.count &&
              other.first < uint32_t{range.first} + range.count) {
            throw PortConflict(
                overlap_text(devices[i]->title(), range, devices[j]->title(), other));
          }
        }
      }
    }
  }
}

// What a port that no device answers reads: all bits high. Writes go nowhere.
class OpenBus final : public Device {
 public:
  void reset() override {}
  std::string_view title() const override { return "open bus"; }
  std::vector<PortRange> ports() const override { return {}; }
  uint8_t read_port(uint16_t) override { return 0xFF; }
  void write_port(uint16_t, uint8_t) override {}
};

}  // namespace

// Stands between the bus and one device while accesses are logged: a write is logged
// before the device takes it, a read once the device has answered.
class Machine::PortTap final : public Device {
 public:
  PortTap(Machine& machine, Device* target) : machine_(machine), target_(target) {}
  Device* target() const { return target_; }

  void reset() override {}
  std::string_view title() const override { return target_->title(); }
  std::vector<PortRange> ports() const override { return target_->ports(); }
  uint8_t read_port(uint16_t port) override {
    const uint8_t value = target_->read_port(port);
    machine_.log_port(port, value, false);
    return value;
  }
  void write_port(uint16_t port, uint8_t value) override {
    machine_.log_port(port, value, true);
    target_->write_port(port, value);
  }

 private:
  Machine& machine_;
  Device* target_;
};

// Before its first reset the machine has no devices: every port is the open bus.
Machine::Machine() : open_bus_(std::make_unique<OpenBus>()) {
  ports_.fill(open_bus_.get());
}

void Machine::reset(const MachineConfig& config) {
  if (const std::optional<PortClash> clash = find_port_clash(config)) {
    throw PortConflict(clash->text);
  }
  reset(config, devices_for(config));
}

void Machine::reset(const MachineConfig& config, DeviceList devices) {
  check_ports(devices);
  config_ = config;
  now_ns_ = 0;
  // No events while the devices power on: what boot charges is plain time.
  next_event_ns_ = kNever;
  host_event_ns_ = kNever;
  idle_armed_ = false;
  idle_mark_ns_ = -1;
  if_flag_ = true;
  interrupt_depth_ = 0;
  vectors_.fill(nullptr);
  port_log_.clear();

  port_taps_.clear();
  ports_.fill(open_bus_.get());
  timed_devices_.clear();
  devices_ = std::move(devices);
  for (const auto& d : devices_) {
    d->reset();
    for (const PortRange range : d->ports()) map_ports(range, d.get());
    if (d->timed()) timed_devices_.push_back(d.get());
  }
  log_ports_ = false;
  set_port_logging(config.port_log);
  pic_ = device<Pic>();
  pit_ = device<Pit>();
  timer_and_pic_ = pic_ != nullptr && pit_ != nullptr;

  reset_bios_timer();
  reset_bios_video();
  reset_console(config);
  reset_keyboard();
  reset_dos(config);
  reset_heap(config);
  reset_runtime();
  boot_screen(config);
  recompute_next_event();
}

void Machine::map_ports(PortRange range, Device* device) {
  const uint32_t end = static_cast<uint32_t>(range.first) + range.count;
  for (uint32_t p = range.first; p < end && p < 65536; ++p) ports_[p] = device;
}

static_assert(Machine::kPortAccessCost_ns == costs::kPortAccess_ns);

void Machine::log_port(uint16_t port, uint8_t value, bool write) {
  port_log_.push_back({now_ns_, port, value, write});
}

void Machine::set_port_logging(bool on) {
  if (on == log_ports_) return;
  log_ports_ = on;
  if (on) {
    tap_ports();
  } else {
    untap_ports();
  }
}

void Machine::tap_ports() {
  for (Device*& reached : ports_) {
    Device* tap = nullptr;
    for (const auto& t : port_taps_) {
      if (static_cast<PortTap*>(t.get())->target() == reached) tap = t.get();
    }
    if (tap == nullptr) {
      port_taps_.push_back(std::make_unique<PortTap>(*this, reached));
      tap = port_taps_.back().get();
    }
    reached = tap;
  }
}

void Machine::untap_ports() {
  for (Device*& reached : ports_) reached = static_cast<PortTap*>(reached)->target();
  port_taps_.clear();
}

void Machine::skip_to_next_event() {
  if (idle_armed_) disarm_idle();
  if (schedule_dirty_) recompute_next_event();
  if (next_event_ns_ > now_ns_ && next_event_ns_ != kNever) charge_slow(next_event_ns_ - now_ns_);
}

void Machine::out_slow(uint16_t port, uint8_t value) {
  charge(kPortAccessCost_ns);
  ports_[port]->write_port(port, value);
}

void Machine::sti() {
  if_flag_ = true;
  reschedule();
}

void Machine::request_host_event(time_ns t) {
  host_event_ns_ = t;
  reschedule();
}

void Machine::recompute_next_event() {
  schedule_dirty_ = false;
  time_ns other = host_event_ns_;
  for (const Device* d : timed_devices_) {
    if (d != pit_) other = std::min(other, d->next_event_ns());
  }
  other_event_ns_ = other;
  time_ns next = pit_ ? std::min(other, pit_->next_event_ns()) : other;
  if (if_flag_ && pic_ && pic_->deliverable() >= 0) next = std::min(next, now_ns_);
  next_event_ns_ = next;
}

void Machine::idle_poll(int64_t cost_ns) {
  if (idle_armed_ && now_ns_ == idle_mark_ns_) {
    // The poll before found nothing either: skip to the next event.
    disarm_idle();
    if (schedule_dirty_) recompute_next_event();
    if (next_event_ns_ > now_ns_ && next_event_ns_ != kNever) {
      charge_slow(next_event_ns_ - now_ns_);
    }
  }
  // While armed every charge takes the slow path (the next event is now), which disarms.
  charge(cost_ns);
  idle_armed_ = true;
  idle_mark_ns_ = now_ns_;
  // Any other charge before the next poll comes by the slow path, which disarms.
  armed_next_event_ns_ = next_event_ns_;
  next_event_ns_ = now_ns_;
}

void Machine::disarm_idle() {
  // Whatever changed the schedule meanwhile marked it dirty; the slow path sees to it.
  idle_armed_ = false;
  next_event_ns_ = armed_next_event_ns_;
}

// The CPU takes the interrupt at virtual time `at`: flags saved (`if_before`, what IF
// was) and IF cleared, the handler, IRET. (The clock is set once for the time of the
// edge and the entry both, where no event falls inside the entry.)
inline void Machine::run_handler(uint8_t vector, time_ns at, bool if_before) {
  InterruptHandler handler = vectors_[vector];
  if_flag_ = false;
  ++interrupt_depth_;
  if (at + costs::kInterruptEntry_ns < next_event_ns_) {
    now_ns_ = at + costs::kInterruptEntry_ns;
  } else {
    now_ns_ = at;
    charge(costs::kInterruptEntry_ns);
  }
  if (handler) handler();
  charge(costs::kInterruptReturn_ns);
  --interrupt_depth_;
  if_flag_ = if_before;  // IRET restores the flags
}

// The timer's periods that ended by `at`, each latching a request on IRQ 0. Returns
// whether the request goes straight to the CPU, taken by the controller; if not (the
// line is masked or in service) the schedule is computed again from `at`.
inline bool Machine::take_timer_edges(time_ns at) {
  // Held here: the devices' byte-wide stores could otherwise be taken to change them.
  Pit& pit = *pit_;
  Pic& pic = *pic_;
  time_ns next_edge;
  do {
    pic.latch(kPitIrq);
    pit.end_period();
    next_edge = pit.next_event_ns();
  } while (next_edge <= at);
  // IRQ 0 outranks every other request.
  if (((pic.mask() | pic.in_service()) & (1u << kPitIrq)) != 0) {
    now_ns_ = at;
    recompute_next_event();
    return false;
  }
  pic.acknowledge(kPitIrq);
  // Only the timer's edge and its request changed since the schedule was clean, and
  // the request is taken: with interrupts off the next event is the earlier of the
  // timer's next edge and the others'.
  next_event_ns_ = std::min(other_event_ns_, next_edge);
  return true;
}

// The timer's interrupts, back to back at the sample rate, are nearly all of the
// events of a run with music. While the timer's edge is the one thing due and nothing
// has touched the schedule since it was computed, this takes the same steps as
// run_due_events would (the timer latches its request, the controller passes it on, the
// handler runs at the edge's time) without asking every device for its next event
// again: the timer's next edge is read from the timer, every other event is known to
// lie after it. Anything that changes the schedule (a device, the host, the mask, IF)
// marks it dirty and the next charge looks again. Returns false, having done nothing,
// where anything else is due. (charge_slow calls it with the schedule clean.)
//
// Nothing but the machine itself is held across the handler, so the path saves few
// registers.
inline bool Machine::run_timer_edge(time_ns at) {
  if (!timer_and_pic_ || !if_flag_ || other_event_ns_ <= at || pit_->next_event_ns() > at) {
    return false;
  }
  if (!take_timer_edges(at)) return true;
  run_handler(8 + kPitIrq, at, true);
  // Interrupts are on again after the return, as they were before the edge.
  if (schedule_dirty_ || pic_->deliverable() >= 0) {
    recompute_next_event();
  } else {
    next_event_ns_ = std::min(other_event_ns_, pit_->next_event_ns());
  }
  return true;
}

void Machine::charge_slow(int64_t ns) {
  if (idle_armed_) disarm_idle();
  if (schedule_dirty_) recompute_next_event();
  time_ns target = now_ns_ + ns;
  while (next_event_ns_ <= target) {
    const time_ns at = std::max(now_ns_, next_event_ns_);
    const int64_t remaining = target - at;
    if (!run_timer_edge(at)) {
      now_ns_ = at;
      run_due_events();
    }
    target = now_ns_ + remaining;
  }
  // The clock is written only where it moves on: a charge that ends with an interrupt's
  // return leaves the clock as the return set it.
  if (now_ns_ != target) now_ns_ = target;
}

void Machine::run_due_events() {
  for (Device* d : timed_devices_) {
    if (d->next_event_ns() <= now_ns_) d->advance(now_ns_);
  }
  if (host_event_ns_ <= now_ns_) {
    host_event_ns_ = kNever;
    recompute_next_event();
    if (host_) host_->on_host_event();
  }
  if (if_flag_ && pic_) {
    const int irq = pic_->deliverable();
    if (irq >= 0) {
      pic_->acknowledge(static_cast<uint8_t>(irq));
      dispatch_interrupt(static_cast<uint8_t>(8 + irq));
    }
  }
  recompute_next_event();
}

void Machine::dispatch_interrupt(uint8_t vector) {
  const bool saved_if = if_flag_;
  if_flag_ = false;
  recompute_next_event();  // with interrupts off, so the handler's charges run straight
  if_flag_ = saved_if;
  run_handler(vector, now_ns_, saved_if);
  if (if_flag_ && pic_ && pic_->deliverable() >= 0) reschedule();
}

}  // namespace pc
