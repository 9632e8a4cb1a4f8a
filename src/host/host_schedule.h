// The host's own events in virtual time: the script's keys, the --until end, and an
// end the host asks for (window closed, Ctrl+C). The machine keeps one host event
// outstanding; this keeps it at the earliest of them.
#pragma once

#include <optional>
#include <vector>

#include "host/key_script.h"

namespace host {

class HostSchedule {
 public:
  HostSchedule() = default;
  HostSchedule(std::vector<ScriptKey> keys, std::optional<pc::time_ns> until_ns)
      : keys_(std::move(keys)), until_ns_(until_ns) {}

  // Asks the machine for the first event (after the machine's reset).
  void start() { reschedule(); }
  // From HostLink::on_host_event: presses the keys that are due and ends the program
  // (pc::halt_from_host, which does not return) when its end has come.
  void on_host_event();
  // Ends the program at the next host event (outside any interrupt handler).
  void request_end();
  // One more key, pressed at its time (or at once if that has passed).
  void add_key(const ScriptKey& key);
  // The program has ended: no more keys, no more ends.
  void stop();
  bool keys_left() const { return next_key_ < keys_.size(); }
  // When the last key was pressed, if one was.
  std::optional<pc::time_ns> last_key_ns() const { return last_key_ns_; }
  // Whether the host ended the program (rather than the program itself).
  bool ended_by_host() const { return ended_by_host_; }

 private:
  void reschedule();

  std::vector<ScriptKey> keys_;
  size_t next_key_ = 0;
  std::optional<pc::time_ns> last_key_ns_;
  std::optional<pc::time_ns> until_ns_;
  bool end_requested_ = false;
  bool ended_by_host_ = false;
  bool stopped_ = false;
};

}  // namespace host
