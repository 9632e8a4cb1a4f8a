// Runs a piece of a test in a child process and reports how much memory it took: the
// growth of the child's peak resident set. The child's address space may grow by a
// bounded amount only, so a fault that would allocate gigabytes fails quickly there
// instead of taking the machine's memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace testutil {

struct MemoryProbe {
  bool completed = false;      // the action returned (no exception, no crash)
  std::string failure;         // what ended it otherwise
  int64_t peak_growth_kb = 0;  // growth of the peak resident set while it ran
};

namespace memory_probe_detail {

// The process's address-space size now, in bytes (0 when unknown).
inline uint64_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

inline int64_t peak_rss_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace memory_probe_detail

// `headroom_bytes`: how far the child's address space may grow (not enforced under
// AddressSanitizer, which reserves terabytes of it).
inline MemoryProbe probe_memory(const std::function<void()>& action, uint64_t headroom_bytes) {
  namespace detail = memory_probe_detail;
  int pipe_fds[2];
  MemoryProbe result;
  if (::pipe(pipe_fds) != 0) {
    result.failure = "no pipe";
    return result;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (!detail::kSanitized) {
      const rlimit limit{detail::address_space_bytes() + headroom_bytes,
                         detail::address_space_bytes() + headroom_bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    const int64_t before_kb = detail::peak_rss_kb();
    std::string report;
    try {
      action();
      report = "ok " + std::to_string(detail::peak_rss_kb() - before_kb);
    } catch (const std::exception& error) {
      report = std::string("exception ") + error.what();
    } catch (...) {
      report = "exception";
    }
    [[maybe_unused]] const ssize_t written = ::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (report.starts_with("ok ")) {
    result.completed = true;
    result.peak_growth_kb = std::stoll(report.substr(3));
  } else {
    result.failure = report.empty() ? "child ended with status " + std::to_string(status) : report;
  }
  return result;
}

}  // namespace testutil
