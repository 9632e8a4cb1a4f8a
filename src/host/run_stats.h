// Figures of a run for --stats: CPU time of the process and wall time against
// virtual time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

// CPU time (user + system) the process has used so far, in seconds.
double process_cpu_seconds();

class RunClock {
 public:
  RunClock();
  double wall_seconds() const;
  double cpu_seconds() const { return process_cpu_seconds() - cpu_start_; }

 private:
  std::chrono::steady_clock::time_point wall_start_;
  double cpu_start_;
};

}  // namespace host
