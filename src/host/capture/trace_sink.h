// Where --trace lines go: a file (written under a temporary name, which becomes the
// file's name at close), a stream written in place, or standard error for "-".
#pragma once

#include <string>

#include "host/capture/output_file.h"

namespace host {

class TraceSink {
 public:
  TraceSink() = default;
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;
  ~TraceSink() { abandon(); }

  // "" writes nothing; "-" standard error. "" or why it cannot be written; an existing
  // file is replaced only when `replace` (--force).
  [[nodiscard]] std::string open(const std::string& path, bool replace = false);
  void write(const std::string& line);
  // "" or what failed (then no file is left behind).
  [[nodiscard]] std::string close();
  // Removes the file being written.
  void abandon();
  bool failed() const { return out_.failed(); }
  // Why it failed.
  const std::string& error() const { return out_.error(); }

 private:
  OutputFile out_;
};

}  // namespace host
