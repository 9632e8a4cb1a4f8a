// Standard output written by irvplay itself, so that a failed write is known with its
// reason and a stop signal is never kept waiting by a stalled reader.
#include "irvplay/std_output.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/stop_signals.h"
#include "host/usage_error.h"

namespace irvplay {

namespace {

constexpr size_t kBufferBytes = size_t{64} << 10;
// A pipe that poll() finds writable has room for at least this much, so a write of it
// does not block.
constexpr size_t kPieceBytes = PIPE_BUF;
constexpr int kPollWait_ms = 20;

}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd), buffer_(kBufferBytes) {
  struct stat st {};
  pipe_like_ = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutputBuffer::~FdOutputBuffer() {
  flush_buffer();
}

bool FdOutputBuffer::write_all(const char* data, size_t size) {
  while (size > 0) {
    if (host::stop_signalled()) stopped_ = true;
    if (stopped_ || error_ != 0) return false;
    size_t piece = size;
    if (pipe_like_) {
      // Waits for room a little at a time, looking for a stop signal in between.
      pollfd p{fd_, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kPollWait_ms);
      if (ready < 0 && errno != EINTR) {
        error_ = errno;
        return false;
      }
      if (ready <= 0) continue;
      // Writable, or an error the write itself will name (a reader gone: EPIPE).
      piece = std::min(size, kPieceBytes);
    }
    const ssize_t written = ::write(fd_, data, piece);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error_ = errno;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool FdOutputBuffer::flush_buffer() {
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return pending == 0 || write_all(buffer_.data(), pending);
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type ch) {
  if (!flush_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize FdOutputBuffer::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<size_t>(n);
  if (size <= static_cast<size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  // Large writes (a WAV file) go straight out.
  if (!flush_buffer() || !write_all(s, size)) return 0;
  return n;
}

int FdOutputBuffer::sync() {
  return flush_buffer() ? 0 : -1;
}

bool FdOutputBuffer::is_terminal() const {
  return ::isatty(fd_) != 0;
}

int output_status(std::ostream& out, std::ostream& err) {
  out.flush();
  // After a stop signal nothing more was let out, on purpose.
  if (host::stop_signalled()) return 128 + host::stop_signal_number();
  if (out) return 0;
  const auto* buffer = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
  const int error = buffer != nullptr ? buffer->error() : 0;
  if (error == EPIPE) return 128 + SIGPIPE;
  err << "irvplay: cannot write to standard output";
  if (error != 0) err << " (" << std::strerror(error) << ")";
  err << "\n";
  return host::kHostFailureStatus;
}

}  // namespace irvplay
