// The virtual PC: virtual clock, I/O bus, interrupt dispatch, the devices it was
// built with and the event loop that lets devices and the host act as virtual time
// passes.
//
// Time passes only when the running program charges it (charge_ns). When a charge
// crosses an event (a timer edge, a retrace, a host event), the machine runs it at its
// own virtual time before the charge returns, so the run is deterministic.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/pic.h"
#include "platform/pit.h"

namespace pc {

// The base port of each card the machine has, or none. A row of the device table
// (device_table.h) names each setting and gives its default.
struct CardPorts {
  CardPorts();  // the cards the table fits by default, each at its default port
  static CardPorts none();

  std::optional<uint16_t> sb_port;   // Sound Blaster
  std::optional<uint16_t> dac_port;  // 8-bit port DAC
  std::optional<uint16_t> gus_port;  // wavetable card

  bool operator==(const CardPorts&) const = default;
};

struct MachineConfig : CardPorts {
  uint32_t heap_kb = 560;
  bool fixed_clock = true;  // real-time clock starts at 1996-06-01 12:00:00
  // Used when fixed_clock is false: host wall-clock start, broken down.
  int start_year = 1996, start_month = 6, start_day = 1;
  int start_hour = 12, start_minute = 0, start_second = 0;
  std::string data_dir = ".";             // the program's current directory
  std::string command_line = "IRONVALV";  // shown on the DOS prompt line at boot
  bool port_log = false;                  // record every port access (tests)
  bool coprocessor = true;                // a numeric co-processor is fitted
};

// The devices of one machine, in the order they power on. No two answer the same port.
using DeviceList = std::vector<std::unique_ptr<Device>>;

// Machine::reset refuses devices whose ports overlap (or run past FFFF); what() names
// both devices and their ports.
struct PortConflict : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The devices a configuration asks for (device_list.cpp).
DeviceList devices_for(const MachineConfig& config);

struct PortAccess {
  time_ns t;
  uint16_t port;
  uint8_t value;
  bool write;
};

using InterruptHandler = void (*)();

// What the machine tells whoever drives it (headless or window host).
class HostLink {
 public:
  virtual ~HostLink() = default;
  // A vertical retrace began: frame `index` (counted from 0 at power-on) is complete.
  virtual void on_retrace(uint64_t index) { (void)index; }
  // The time asked for with Machine::request_host_event has come.
  virtual void on_host_event() {}
  // The program marked an event with pc::trace.
  virtual void on_trace(const std::string& line) { (void)line; }
};

class Machine {
 public:
  Machine();

  // ---- virtual clock ----
  time_ns now() const { return now_ns_; }
  // Lets `ns` of virtual time pass, running every event that falls inside it.
  void charge(int64_t ns) {
    if (now_ns_ + ns < next_event_ns_) {
      now_ns_ += ns;
      return;
    }
    charge_slow(ns);
  }
  // A poll that found nothing (retrace bit, key buffer). Two in a row with nothing
  // else charged between them skip virtual time to the next event: idle waiting
  // costs the host almost nothing and stays deterministic.
  void idle_poll(int64_t cost_ns);
  // For a device that tells an idle wait by itself: let time run to the next event.
  void skip_to_next_event();

  // ---- I/O bus ----
  // Every port reaches a device (see ports_), so an access is the charge and one call.
  uint8_t in(uint16_t port) {
    charge(kPortAccessCost_ns);
    return ports_[port]->read_port(port);
  }
  void out(uint16_t port, uint8_t value) {
    if (now_ns_ + kPortAccessCost_ns >= next_event_ns_) {
      out_slow(port, value);  // an event falls due first
      return;
    }
    now_ns_ += kPortAccessCost_ns;
    ports_[port]->write_port(port, value);
  }
  std::vector<PortAccess>& port_log() { return port_log_; }
  void set_port_logging(bool on);

  // ---- interrupts ----
  InterruptHandler vector(uint8_t n) const { return vectors_[n]; }
  void set_vector(uint8_t n, InterruptHandler h) { vectors_[n] = h; }
  bool interrupts_enabled() const { return if_flag_; }
  void cli() { if_flag_ = false; }
  void sti();
  // A device raised or changed an interrupt line or its next event time. The machine
  // looks again before the next charge goes on.
  void reschedule() {
    schedule_dirty_ = true;
    next_event_ns_ = now_ns_;
  }
  bool in_interrupt() const { return interrupt_depth_ > 0; }
  // An edge on IRQ line `irq`, taken by the interrupt controller (none: lost).
  void raise_irq(uint8_t irq) {
    if (pic_) pic_->raise(irq);
  }

  // ---- devices and host ----
  // The machine's device of type T, or nullptr when it has none.
  template <class T>
  T* device() const {
    for (const auto& d : devices_) {
      if (T* found = dynamic_cast<T*>(d.get())) return found;
    }
    return nullptr;
  }
  const DeviceList& devices() const { return devices_; }
  void set_host(HostLink* host) { host_ = host; }
  HostLink* host() const { return host_; }
  // Ask for HostLink::on_host_event at virtual time t (one request outstanding).
  void request_host_event(time_ns t);
  const MachineConfig& config() const { return config_; }

  // Power on with the given settings: the devices they ask for and every service
  // back to its start. The devices of before, and their audio sources, are gone.
  // Throws PortConflict, with the machine as it was, when the devices' ports clash.
  void reset(const MachineConfig& config);
  // The same with exactly these devices, whatever the settings say of devices.
  void reset(const MachineConfig& config, DeviceList devices);

  static constexpr int64_t kPortAccessCost_ns = 1000;  // costs::kPortAccess_ns

 private:
  class PortTap;
  void log_port(uint16_t port, uint8_t value, bool write);
  void map_ports(PortRange range, Device* device);
  void tap_ports();
  void untap_ports();
  void charge_slow(int64_t ns);
  void out_slow(uint16_t port, uint8_t value);
  void disarm_idle();
  bool take_timer_edges(time_ns at);
  bool run_timer_edge(time_ns at);
  void run_due_events();
  void dispatch_interrupt(uint8_t vector);
  void run_handler(uint8_t vector, time_ns at, bool if_before);
  void recompute_next_event();

  time_ns now_ns_ = 0;
  time_ns next_event_ns_ = 0;
  // While the schedule is clean: the earliest event other than the timer's next edge
  // (the host's, and every other timed device's).
  time_ns other_event_ns_ = kNever;
  time_ns host_event_ns_ = kNever;
  bool schedule_dirty_ = false;           // next_event_ns_ must be computed again
  bool idle_armed_ = false;               // the last charge was an idle poll
  time_ns idle_mark_ns_ = -1;             // virtual time right after that poll
  time_ns armed_next_event_ns_ = kNever;  // the real next event while armed
  bool if_flag_ = true;
  int interrupt_depth_ = 0;
  std::array<InterruptHandler, 256> vectors_{};
  // What each port reaches: the device that answers it, the open bus where none does,
  // and while accesses are logged a tap that records each one on its way there.
  std::array<Device*, 65536> ports_{};
  std::unique_ptr<Device> open_bus_;
  std::vector<std::unique_ptr<Device>> port_taps_;  // one per device reached, while logging
  DeviceList devices_;
  std::vector<Device*> timed_devices_;  // the devices with events of their own
  Pic* pic_ = nullptr;                  // the interrupt controller among them
  Pit* pit_ = nullptr;                  // the timer among them
  bool timer_and_pic_ = false;          // the machine has both
  std::vector<PortAccess> port_log_;
  bool log_ports_ = false;
  HostLink* host_ = nullptr;
  MachineConfig config_;
};

// The one machine instance.
namespace detail {
extern Machine g_machine;
}
inline Machine& machine() {
  return detail::g_machine;
}

// Shorthands the program's code uses.
inline void charge_ns(int64_t ns) {
  machine().charge(ns);
}
inline time_ns now_ns() {
  return machine().now();
}
inline uint8_t inp(uint16_t port) {
  return machine().in(port);
}
inline void outp(uint16_t port, uint8_t value) {
  machine().out(port, value);
}
// A 16-bit OUT: low byte to port, high byte to port + 1.
inline void outpw(uint16_t port, uint16_t value) {
  machine().out(port, static_cast<uint8_t>(value & 0xFF));
  machine().out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
inline void cli() {
  machine().cli();
}
inline void sti() {
  machine().sti();
}
// INT 21h functions 35h and 25h.
InterruptHandler get_int_vec(uint8_t n);
void set_int_vec(uint8_t n, InterruptHandler handler);

}  // namespace pc
