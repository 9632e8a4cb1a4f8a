// Output files. A regular file (or a new name) is written under a temporary name in
// its own folder and renamed to its name only once complete, so a file of that name is
// always whole; the rename keeps the "exists" rule, so without --force it never
// replaces a file that appeared meanwhile, and after a stop signal it does not happen
// at all. Anything else (a terminal, /dev/null, a FIFO, the program's own standard
// output or error) is written in place: it needs no --force and is never removed or
// replaced.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// What an output's name leads to, links followed.
enum class OutputKind {
  kNew,     // nothing yet: written through a temporary file
  kFile,    // a regular file: written through a temporary file, replaced only with --force
  kStream,  // a character device, FIFO or socket, or standard output or error: in place
  kFolder,  // refused
  kOther,   // a block device and the like: refused
};

struct OutputTarget {
  OutputKind kind = OutputKind::kNew;
  bool name_taken = false;  // something has the name, even a link that leads nowhere
  int standard_fd = -1;     // 1 or 2 when it is this process's standard output or error
  dev_t device = 0;         // of what exists there
  ino_t inode = 0;
  std::string resolved;  // the name a temporary file takes: links followed
};

// Looks at what `path` leads to now.
OutputTarget output_target(const std::string& path);

// One output being written: open, write through file(), then close() gives it its
// name (or discard() drops it). The destructor discards what was not closed.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Opens `target` for writing; `what` names it in messages ("WAV file"), `replace`
  // lets it replace a regular file (--force). "" or why not. A FIFO is waited on until
  // it has a reader (or a stop signal comes).
  std::string open(const std::string& what, const std::string& target, bool replace);
  // The same for standard output (1) or error (2).
  std::string open_standard(const std::string& what, int fd);
  // For a writer that opens the file itself (ffmpeg): decides where the bytes go,
  // path(), and creates nothing. "" or why not.
  std::string prepare(const std::string& what, const std::string& target, bool replace);

  std::FILE* file() const { return file_; }
  // Where the bytes go: the temporary file, or the target itself.
  const std::string& path() const { return path_; }
  bool in_place() const { return in_place_; }
  // The bytes can be gone back over (a regular file): from start_offset() on they are ours.
  bool rewindable() const { return rewindable_; }
  long start_offset() const { return start_offset_; }

  // Writes through file(); false (remembered, and why) when it fails. A reader gone from
  // a pipe counts as a stop signal (SIGPIPE).
  bool write(const void* bytes, size_t count);
  // Remembers a failure of a write made directly through file().
  void note_write_error();
  bool failed() const { return !error_.empty(); }
  // Why the output failed ("cannot write WAV file 'x': No space left on device").
  const std::string& error() const { return error_; }

  // Closes the file and, when every write went well, gives the temporary file the
  // target's name. "" or why not; on failure (and after a stop signal) nothing is left
  // behind and the target is as it was.
  std::string close();
  // Closes and removes what was written; the target is left as it was.
  void discard();
  bool is_open() const { return open_; }

 private:
  std::string start(const std::string& what, const std::string& target, bool replace);
  // Takes the descriptor open() or open_standard() made (-1: failed, errno says why).
  std::string take(int fd);
  void fail_with_errno(int error_number);

  std::string label_;   // "WAV file 'x.wav'", for messages
  std::string target_;  // the name the file takes, links followed
  std::string path_;
  std::FILE* file_ = nullptr;
  bool open_ = false;
  bool in_place_ = false;
  bool rewindable_ = false;
  bool replace_ = false;
  int standard_fd_ = -1;
  long start_offset_ = 0;
  std::string error_;
};

// Writes `text` as the whole of output `target` (OutputFile's rules; `what` names it in
// messages). "" or why not.
std::string write_whole_file(const std::string& what, const std::string& target,
                             const std::string& text, bool replace);

// Removes `temp` quietly.
void discard_output(const std::string& temp);

// How a new name is taken without replacing a file that appeared meanwhile: rename
// with RENAME_NOREPLACE; where the file system lacks it, a hard link and an unlink;
// where it lacks those too, a look just before the rename. Each falls back to the next
// by itself; tests choose one to see it work.
enum class NoReplaceMethod { kRenameNoReplace, kLink, kCheckThenRename };
void use_no_replace_method(NoReplaceMethod method);

// A name for the file being written to `target`: hidden, in the same folder (so the
// rename stays on one file system), unique to this process, with the target's
// extension kept (ffmpeg chooses the format by it).
std::string temp_path_for(const std::string& target);

// The temporary files being written now, removed by the stop signals' handler if the
// process is ended before it could clean up itself.
void track_temp_file(const std::string& path);
void untrack_temp_file(const std::string& path);
// Async-signal-safe: unlinks every tracked file (and removes a tracked folder, once
// empty: track a folder after the files in it).
void unlink_tracked_temp_files();

// Why `target` cannot be written, or "": it is a folder or a block device, it exists
// and force is false, or it is one of `inputs` (files) or lies in one of `input_dirs`.
// A stream (a terminal, /dev/null, a FIFO) is never refused for existing. `what` names
// the output ("WAV file").
std::string output_refusal(const std::string& what, const std::string& target, bool force,
                           const std::vector<std::string>& inputs,
                           const std::vector<std::string>& input_dirs = {});

// One output of a run, for output_clash: an option and its file; "-" stands for the
// standard stream `standard_fd`.
struct NamedOutput {
  std::string option;  // "--wav"
  std::string path;    // "" when not given
  int standard_fd = 2;
};
// Two outputs of one run that would write the same file (however it is spelt, or
// through links), or "" when there are none. `frames_dir` (or "") holds the
// frame-NNNNNN.png files.
std::string output_clash(const std::vector<NamedOutput>& outputs,
                         const std::string& frames_dir = {});

// `stem` + ext if free, else stem-2 + ext, stem-3 + ext, ...
std::string free_name(const std::string& stem, const std::string& ext);

}  // namespace host
