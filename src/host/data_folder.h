// Where ironvalve finds the demo's files when no --data names their folder: the
// current folder, data/ beside the program (the build tree), then the installed data
// folder, found from the program's own place so that a moved installation still works.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The files the demo reads from its current directory, as it names them (DOS matches
// names without regard to case).
inline constexpr std::array<std::string_view, 22> kDemoFiles = {
    "irvsong.mod", "FONT.PCX",    "greeting.s",   "Moneybag.Irv", "pr1.Irv",      "pr1.Pal",
    "pr2.Irv",     "pr2.Pal",     "Test.Irv",     "Test.Pal",     "patch.Irv",    "patch.Pal",
    "Quella7.Irv", "Quella7.Pal", "Quella72.Irv", "Quella72.Pal", "Merinda3.Irv", "Merinda3.Pal",
    "MadeBy.Irv",  "MadeBy.Pal",  "MadeBy2.Irv",  "MadeBy2.Pal",
};

// Where an installation keeps the demo's files, relative to the program's folder
// ("../share/ironvalve").
std::string_view installed_data_folder();

// Whether `dir` holds every one of the demo's files (each a regular file, or a link
// to one), names matched without regard to case.
bool holds_demo_files(const std::filesystem::path& dir);

struct DataSearch {
  std::filesystem::path found;                // empty when no folder held the files
  std::vector<std::filesystem::path> looked;  // the folders tried, in order
};

// Tries `current`, then `program_dir`/data, then the installed data folder relative to
// `program_dir` (the last two only when program_dir is known, i.e. not empty).
DataSearch find_data_folder(const std::filesystem::path& current,
                            const std::filesystem::path& program_dir);

// The folder of the running program, from /proc/self/exe or else from argv[0] when
// that names a path; empty when neither tells.
std::filesystem::path program_folder(const char* argv0);

// The one line for a search that found nothing: where it looked, how to name the folder.
std::string no_data_message(const DataSearch& search);

}  // namespace host
