#include "host/capture/trace_sink.h"

#include "host/capture/output_file.h"

namespace host {

bool TraceSink::open(const std::string& path) {
  failed_ = false;
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stderr;
    owned_ = false;
    return true;
  }
  path_ = path;
  temp_path_ = temp_path_for(path);
  track_temp_file(temp_path_);
  file_ = std::fopen(temp_path_.c_str(), "w");
  owned_ = true;
  if (file_ == nullptr) untrack_temp_file(temp_path_);
  return file_ != nullptr;
}

void TraceSink::write(const std::string& line) {
  if (file_ == nullptr || failed_) return;
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
}

bool TraceSink::close() {
  if (file_ != nullptr) {
    if (std::fflush(file_) != 0) failed_ = true;
    if (owned_) {
      if (std::fclose(file_) != 0) failed_ = true;
      if (failed_) {
        discard_output(temp_path_);
      } else if (!commit_output(temp_path_, path_)) {
        failed_ = true;
      }
    }
  }
  file_ = nullptr;
  return !failed_;
}

void TraceSink::abandon() {
  if (file_ != nullptr && owned_) {
    std::fclose(file_);
    discard_output(temp_path_);
  }
  file_ = nullptr;
}

}  // namespace host
