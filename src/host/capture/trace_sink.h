// Where --trace lines go: a file, or standard error for "-".
#pragma once

#include <cstdio>
#include <string>

namespace host {

class TraceSink {
 public:
  TraceSink() = default;
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;
  ~TraceSink() { close(); }

  // "" writes nothing; false when the file cannot be created.
  bool open(const std::string& path);
  void write(const std::string& line);
  // False when a write failed.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool failed_ = false;
};

}  // namespace host
