// Small helpers for tests that run the built executables through the shell.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testutil {

// The whole file, or "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// `s` as one word for a POSIX shell.
inline std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads a FIFO to its end on a thread of its own, as another program would. take()
// returns what came, also when no writer ever came (the program under test refused the
// FIFO): the reader is then let go with a writer of the test's own.
class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& fifo)
      : fifo_(fifo), thread_([this] {
          std::ifstream in(fifo_, std::ios::binary);
          text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          done_ = true;
        }) {}
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() { take(); }

  // Call once the writer has finished.
  std::string take() {
    while (!done_) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::filesystem::path fifo_;
  std::string text_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testutil
