// Where --trace lines go: a file (written under a temporary name, which becomes the
// file's name at close), or standard error for "-".
#pragma once

#include <cstdio>
#include <string>

namespace host {

class TraceSink {
 public:
  TraceSink() = default;
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;
  ~TraceSink() { abandon(); }

  // "" writes nothing; false when the file cannot be created.
  bool open(const std::string& path);
  void write(const std::string& line);
  // False (and no file left behind) when a write failed.
  bool close();
  // Removes the file being written.
  void abandon();
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string path_;
  std::string temp_path_;
  bool failed_ = false;
};

}  // namespace host
