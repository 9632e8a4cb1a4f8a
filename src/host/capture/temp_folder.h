// A private folder in the system's temporary folder for files a run needs only while
// it runs: removed with what it holds when its owner goes, and by the stop signals'
// handler when a second signal ends the process at once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

class TempFolder {
 public:
  // Makes `PREFIX_XXXXXX` in the temporary folder (TMPDIR, else /tmp). Null when it
  // cannot, with the reason in `why`: "cannot make a temporary folder in '/x'
  // (TMPDIR): No such file or directory".
  [[nodiscard]] static std::unique_ptr<TempFolder> make(const std::string& prefix,
                                                        std::string& why);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the folder, to be made by the caller. It is removed with
  // the folder, also by the signal handler.
  std::string file(const std::string& name);

 private:
  explicit TempFolder(std::filesystem::path path);

  std::filesystem::path path_;
  std::vector<std::string> files_;
};

// The folder temporary files go to (TMPDIR, TMP, TEMP or TEMPDIR, else /tmp) and the
// variable that named it ("" for the default), whether or not it exists.
struct TempRoot {
  std::string path;
  std::string variable;
};
TempRoot temp_root();

}  // namespace host
