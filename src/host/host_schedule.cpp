// Keeping the machine's one host event at the earliest of the script keys, --until and an
// asked-for end.
#include "host/host_schedule.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace host {

namespace {
// An end that falls inside an interrupt handler waits until the handler returned.
constexpr pc::time_ns kEndRetry_ns = 10'000;
}  // namespace

void HostSchedule::on_host_event() {
  if (stopped_) return;
  const pc::time_ns now = pc::now_ns();
  while (next_key_ < keys_.size() && keys_[next_key_].time_ns <= now) {
    press_key(keys_[next_key_++]);
    last_key_ns_ = now;
  }
  if (until_ns_ && *until_ns_ <= now) end_requested_ = true;
  if (end_requested_) {
    if (!pc::machine().in_interrupt()) {
      ended_by_host_ = true;
      pc::halt_from_host();
    }
    pc::machine().request_host_event(now + kEndRetry_ns);
    return;
  }
  reschedule();
}

void HostSchedule::request_end() {
  if (stopped_) return;
  end_requested_ = true;
  pc::machine().request_host_event(pc::now_ns());
}

void HostSchedule::add_key(const ScriptKey& key) {
  if (stopped_) return;
  auto at = keys_.begin() + static_cast<std::ptrdiff_t>(next_key_);
  while (at != keys_.end() && at->time_ns <= key.time_ns) ++at;
  keys_.insert(at, key);
  reschedule();
}

void HostSchedule::stop() {
  stopped_ = true;
  pc::machine().request_host_event(pc::kNever);
}

void HostSchedule::reschedule() {
  pc::time_ns next = pc::kNever;
  if (next_key_ < keys_.size()) next = keys_[next_key_].time_ns;
  if (until_ns_) next = std::min(next, *until_ns_);
  if (end_requested_) next = pc::now_ns();
  pc::machine().request_host_event(next);
}

}  // namespace host
