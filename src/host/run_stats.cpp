// The process's CPU time and the wall clock of a run, for --stats.
#include "host/run_stats.h"

#include <sys/resource.h>

namespace host {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

RunClock::RunClock()
    : wall_start_(std::chrono::steady_clock::now()), cpu_start_(process_cpu_seconds()) {}

double RunClock::wall_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
}

}  // namespace host
