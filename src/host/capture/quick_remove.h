// Removing a file of gigabytes at once: on most file systems freeing its blocks takes
// a large part of a second, which a program ending on Ctrl+C should not wait for. The
// name goes at once; the last reference to the file goes to a short-lived child
// process, which frees the blocks after the program has let go of it.
#pragma once

#include <string>
#include <vector>

namespace host {

// While it lives, the files it holds (large regular files; it holds no other) stay
// open here, so that closing and unlinking them, and removing the folder they were in,
// take only the names: freeing the blocks, which the file system does at the last
// reference, would hold up every change to it meanwhile. At its end the last
// references go to a short-lived child process.
class RemovalHold {
 public:
  RemovalHold() = default;
  explicit RemovalHold(const std::string& path) { hold(path); }
  ~RemovalHold();
  RemovalHold(const RemovalHold&) = delete;
  RemovalHold& operator=(const RemovalHold&) = delete;

  void hold(const std::string& path);

 private:
  std::vector<int> fds_;
};

// Unlinks `path` under a RemovalHold. False when it could not be removed.
bool remove_quickly(const std::string& path);

}  // namespace host
