#include "host/capture/output_file.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/quoted_text.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxTracked = 16;
constexpr size_t kMaxTrackedPath = 4096;
// Plain storage the signal handler can read: a slot is in use when its first byte is
// not 0.
std::array<std::array<char, kMaxTrackedPath>, kMaxTracked> g_tracked{};
std::atomic<unsigned> g_serial{0};
// Frames are written from worker threads: one tracks or untracks at a time (the signal
// handler only reads).
std::mutex g_tracking;

}  // namespace

std::string temp_path_for(const std::string& target) {
  const fs::path path(target);
  std::string name = ".";
  name += path.stem().string();
  name += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(g_serial++);
  name += path.extension().string();
  return (path.parent_path() / name).string();
}

bool commit_output(const std::string& temp, const std::string& target) {
  untrack_temp_file(temp);
  if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

void discard_output(const std::string& temp) {
  untrack_temp_file(temp);
  ::unlink(temp.c_str());
}

void track_temp_file(const std::string& path) {
  if (path.size() + 1 > kMaxTrackedPath) return;
  const std::lock_guard lock(g_tracking);
  for (auto& slot : g_tracked) {
    if (slot[0] == '\0') {
      std::memcpy(slot.data() + 1, path.c_str() + 1, path.size());  // the rest first,
      slot[0] = path[0];                                            // then in use
      return;
    }
  }
}

void untrack_temp_file(const std::string& path) {
  const std::lock_guard lock(g_tracking);
  for (auto& slot : g_tracked) {
    if (slot[0] != '\0' && path == slot.data()) slot[0] = '\0';
  }
}

void unlink_tracked_temp_files() {
  for (auto& slot : g_tracked) {
    if (slot[0] != '\0' && ::unlink(slot.data()) != 0) ::rmdir(slot.data());
  }
}

std::string output_refusal(const std::string& what, const std::string& target, bool force,
                           const std::vector<std::string>& inputs,
                           const std::vector<std::string>& input_dirs) {
  std::error_code error;
  const fs::path path(target);
  for (const std::string& input : inputs) {
    if (fs::equivalent(path, input, error)) {
      return what + " " + quoted_text(target) + " is also an input";
    }
  }
  const fs::path folder = fs::weakly_canonical(fs::absolute(path, error).parent_path(), error);
  for (const std::string& dir : input_dirs) {
    if (!error && fs::equivalent(folder, dir, error)) {
      return what + " " + quoted_text(target) + " would be written into the data folder";
    }
    error.clear();
  }
  if (!force && fs::exists(fs::symlink_status(path, error))) {
    return what + " " + quoted_text(target) + " exists (--force replaces it)";
  }
  return {};
}

std::string free_name(const std::string& stem, const std::string& ext) {
  std::error_code error;
  std::string name = stem + ext;
  for (int n = 2; fs::exists(fs::symlink_status(name, error)); ++n) {
    name = stem + "-" + std::to_string(n) + ext;
  }
  return name;
}

}  // namespace host
