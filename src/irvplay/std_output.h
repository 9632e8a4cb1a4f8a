// irvplay's standard output: a stream buffer over a file descriptor that notes why a
// write failed (a full disk, a reader gone), never waits on a stalled reader past a
// stop signal, and lets nothing more out once a stop signal came.
#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

namespace irvplay {

class FdOutputBuffer : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd);
  ~FdOutputBuffer() override;
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  // The errno of the write that failed, or 0.
  int error() const { return error_; }
  // The descriptor is a terminal.
  bool is_terminal() const;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool flush_buffer();
  bool write_all(const char* data, size_t size);

  int fd_;
  bool pipe_like_;  // not a regular file: written in pieces that never block for long
  std::vector<char> buffer_;
  int error_ = 0;
  bool stopped_ = false;
};

// After a run: 0 when everything written to `out` went out; 128 + N after stop signal
// N (nothing was let out after it). Else, for a reader that
// went away (a broken pipe), 128 + SIGPIPE without a word, as other programs in a
// pipeline end; for any other failure "irvplay: cannot write to standard output (...)"
// on err and 1.
int output_status(std::ostream& out, std::ostream& err);

}  // namespace irvplay
