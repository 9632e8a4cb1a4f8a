// Output files are written under a temporary name in the target's own folder and
// renamed over the target only once complete, so a file of the target's name is
// always whole: either the finished output or whatever was there before.
#pragma once

#include <string>
#include <vector>

namespace host {

// A name for the file being written to `target`: hidden, in the same folder (so the
// rename stays on one file system), unique to this process, with the target's
// extension kept (ffmpeg chooses the format by it).
std::string temp_path_for(const std::string& target);

// Renames `temp` over `target`; false (and `temp` removed) when that fails.
bool commit_output(const std::string& temp, const std::string& target);

// Removes `temp` quietly.
void discard_output(const std::string& temp);

// The temporary files being written now, removed by the stop signals' handler if the
// process is ended before it could clean up itself.
void track_temp_file(const std::string& path);
void untrack_temp_file(const std::string& path);
// Async-signal-safe: unlinks every tracked file (and removes a tracked folder, once
// empty: track a folder after the files in it).
void unlink_tracked_temp_files();

// Why `target` cannot be written, or "": it exists and force is false, or it is one of
// `inputs` (files) or lies in one of `input_dirs`. `what` names the output ("WAV file").
std::string output_refusal(const std::string& what, const std::string& target, bool force,
                           const std::vector<std::string>& inputs,
                           const std::vector<std::string>& input_dirs = {});

// `stem` + ext if free, else stem-2 + ext, stem-3 + ext, ...
std::string free_name(const std::string& stem, const std::string& ext);

}  // namespace host
