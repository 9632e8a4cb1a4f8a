#include "host/capture/trace_sink.h"

namespace host {

bool TraceSink::open(const std::string& path) {
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stderr;
    owned_ = false;
    return true;
  }
  file_ = std::fopen(path.c_str(), "w");
  owned_ = true;
  return file_ != nullptr;
}

void TraceSink::write(const std::string& line) {
  if (file_ == nullptr) return;
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
}

bool TraceSink::close() {
  if (file_ != nullptr) {
    if (std::fflush(file_) != 0) failed_ = true;
    if (owned_ && std::fclose(file_) != 0) failed_ = true;
  }
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
