// The quick removal of a large file: unlinked while a descriptor holds it, the
// descriptor handed to a child process that closes it last.
#include "host/capture/quick_remove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

namespace {

// Below this the unlink itself is quick.
constexpr off_t kLargeBytes = off_t{64} << 20;

// Closes every descriptor not in `keep` (sorted).
void close_all_but(const int* keep, size_t count) {
  unsigned first = 0;
  for (size_t i = 0; i <= count; ++i) {
    const unsigned next = i < count ? static_cast<unsigned>(keep[i]) : ~0u;
    if (next > first) {
      const unsigned last = i < count ? next - 1 : ~0u;
      if (::close_range(first, last, 0) != 0) {
        for (unsigned fd = first; fd <= last && fd < 4096; ++fd) ::close(static_cast<int>(fd));
      }
    }
    first = next + 1;
  }
}

}  // namespace

void RemovalHold::hold(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kLargeBytes) {
    fds_.push_back(fd);
  } else if (fd >= 0) {
    ::close(fd);
  }
}

RemovalHold::~RemovalHold() {
  if (fds_.empty()) return;
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    for (const int fd : fds_) ::close(fd);
    return;
  }
  // What the grandchild keeps, sorted, made before the fork.
  std::vector<int> keep = fds_;
  keep.push_back(gate[0]);
  std::sort(keep.begin(), keep.end());
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here. A grandchild does the waiting, so that this
    // process can be reaped at once.
    if (::fork() != 0) ::_exit(0);
    // Every other descriptor goes first, so that a reader of the program's output sees
    // it end with the program.
    close_all_but(keep.data(), keep.size());
    char byte;
    while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
    }
    for (const int fd : fds_) ::close(fd);  // the last references: the blocks are freed
    ::_exit(0);
  }
  // The grandchild's read ends once both of these are closed: this process holds the
  // files no longer, and the freeing is the grandchild's.
  for (const int fd : fds_) ::close(fd);
  ::close(gate[0]);
  ::close(gate[1]);
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

bool remove_quickly(const std::string& path) {
  const RemovalHold hold(path);
  return ::unlink(path.c_str()) == 0;
}

}  // namespace host
