// The temporary folder owner: made with mkdtemp, tracked for the signal handler, removed
// with its files.
#include "host/capture/temp_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/capture/output_file.h"
#include "host/capture/quick_remove.h"
#include "host/quoted_text.h"

namespace host {

namespace fs = std::filesystem;

TempRoot temp_root() {
  // The variables the C++ library's temp_directory_path() reads, in its order.
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return {value, variable};
  }
  return {"/tmp", ""};
}

std::unique_ptr<TempFolder> TempFolder::make(const std::string& prefix, std::string& why) {
  const TempRoot root = temp_root();
  std::string pattern = (fs::path(root.path) / (prefix + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    const int error = errno;
    why = "cannot make a temporary folder in " + quoted_text(root.path) +
          (root.variable.empty() ? "" : " (" + root.variable + ")") + ": " + std::strerror(error);
    return nullptr;
  }
  return std::unique_ptr<TempFolder>(new TempFolder(pattern));
}

TempFolder::TempFolder(fs::path path) : path_(std::move(path)) {
  track_temp_file(path_.string());
}

TempFolder::~TempFolder() {
  // A file of gigabytes (a WAV file for standard output) would keep a program ending
  // on a signal waiting while its blocks are freed.
  RemovalHold hold;
  for (const std::string& file : files_) hold.hold(file);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  for (const std::string& file : files_) untrack_temp_file(file);
  untrack_temp_file(path_.string());
}

std::string TempFolder::file(const std::string& name) {
  files_.push_back((path_ / name).string());
  // The handler removes the tracked paths in the order of the places they hold, and a
  // path takes the first free place: the files are tracked again before the folder, so
  // that the folder is empty by its turn.
  untrack_temp_file(path_.string());
  for (const std::string& file : files_) untrack_temp_file(file);
  for (const std::string& file : files_) track_temp_file(file);
  track_temp_file(path_.string());
  return files_.back();
}

}  // namespace host
