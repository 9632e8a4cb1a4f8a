// Opening, writing and closing the --trace output.
#include "host/capture/trace_sink.h"

#include <unistd.h>

#include <cstdio>

namespace host {

std::string TraceSink::open(const std::string& path, bool replace) {
  abandon();
  if (path.empty()) return {};
  std::string error = path == "-" ? out_.open_standard("trace", STDERR_FILENO)
                                  : out_.open("trace file", path, replace);
  // A line at a time: a reader (or the terminal) sees each event as it comes, in its
  // place among the other lines on standard error.
  if (error.empty() && out_.in_place()) std::setvbuf(out_.file(), nullptr, _IOLBF, BUFSIZ);
  return error;
}

void TraceSink::write(const std::string& line) {
  if (!out_.is_open() || out_.failed()) return;
  if (out_.write(line.data(), line.size())) out_.write("\n", 1);
}

std::string TraceSink::close() {
  return out_.close();
}

void TraceSink::abandon() {
  out_.discard();
}

}  // namespace host
