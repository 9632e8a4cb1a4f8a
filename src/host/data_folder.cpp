/*
 * Finds the folder that holds the demo's files. find_data_folder builds the list of candidate
 * folders, turns each into an absolute, normalized path, and takes the first whose regular files
 * cover every name in kDemoFiles, compared without regard to case. program_folder supplies the
 * program's folder that two of the candidates are built from. no_data_message turns the same list
 * into the error line when no candidate matched.
 */
#include "host/data_folder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "host/quoted_text.h"

#ifndef IRV_DATA_FROM_PROGRAM
// A build may define this itself. The value is joined to the program's folder, so a relative value
// still points to the right place when the whole installation is moved.
#define IRV_DATA_FROM_PROGRAM "../share/ironvalve"
#endif

namespace host {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view name) {
  std::string text(name);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// `path` made absolute and without "." or ".." where that can be done by its text.
fs::path shown(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  // When the absolute path cannot be formed, the path is normalized as it was given, so a folder
  // is still listed.
  return (ec ? path : absolute).lexically_normal();
}

}  // namespace

std::string_view installed_data_folder() {
  return IRV_DATA_FROM_PROGRAM;
}

bool holds_demo_files(const fs::path& dir) {
  std::set<std::string> present;
  std::error_code ec;
  // An error while listing ends the loop, and the check below then reports false: a folder that
  // cannot be read counts as not holding the files.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code file_ec;
    // An entry whose type cannot be read is left out, as if the file were missing.
    if (it->is_regular_file(file_ec)) present.insert(lower(it->path().filename().string()));
  }
  if (ec) return false;
  return std::all_of(kDemoFiles.begin(), kDemoFiles.end(),
                     [&](std::string_view name) { return present.contains(lower(name)); });
}

DataSearch find_data_folder(const fs::path& current, const fs::path& program_dir) {
  DataSearch search;
  search.looked.push_back(current);
  if (!program_dir.empty()) {
    search.looked.push_back(program_dir / "data");
    search.looked.push_back(program_dir / installed_data_folder());
  }
  // Every folder tried is rewritten, even after a match, so the list that no_data_message prints
  // shows absolute paths. Only the first match is kept.
  for (fs::path& folder : search.looked) {
    folder = shown(folder);
    if (search.found.empty() && holds_demo_files(folder)) search.found = folder;
  }
  return search;
}

fs::path program_folder(const char* argv0) {
  std::error_code ec;
  // On Linux this link names the program's real file, so a program started through a symlink still
  // finds its own folder.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && self.is_absolute()) return self.parent_path();
  const std::string_view name = argv0 == nullptr ? "" : argv0;
  // A bare name was found through PATH and says nothing about where the program lies.
  if (name.find('/') == std::string_view::npos) return {};
  const fs::path program = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::path() : program.parent_path();
}

std::string no_data_message(const DataSearch& search) {
  std::string text = "the demo's files are not in ";
  for (size_t i = 0; i < search.looked.size(); ++i) {
    // With three folders A, B and C this gives "A (the current folder), B or C".
    if (i > 0) text += i + 1 == search.looked.size() ? " or " : ", ";
    text += quoted_text(search.looked[i].string());
    if (i == 0) text += " (the current folder)";
  }
  return text + "; name their folder with --data DIR";
}

}  // namespace host
