/*
 * Writes outputs so that a file shows up under its name only when it is complete. A file is
 * written to a hidden temporary name beside its target and renamed onto the target at close().
 * Unless replacing is allowed, that rename refuses to replace an existing file. Streams (pipes,
 * devices, sockets, and this process's own standard output or error) are written in place.
 * Temporary names are kept in fixed slots that a stop signal handler can unlink without taking a
 * lock. Before a run, output_refusal and output_clash check the outputs against the inputs, the
 * data folders and one another.
 */
#include "host/capture/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/quoted_text.h"
#include "host/stop_signals.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// track_temp_file records nothing once all of these slots are in use.
constexpr size_t kMaxTracked = 16;
constexpr size_t kMaxTrackedPath = 4096;
// Plain storage the signal handler can read: a slot is in use when its first byte is
// not 0.
std::array<std::array<char, kMaxTrackedPath>, kMaxTracked> g_tracked{};
// Atomic, because frame workers make temporary names at the same time; the counter keeps their
// names apart.
std::atomic<unsigned> g_serial{0};
NoReplaceMethod g_no_replace = NoReplaceMethod::kRenameNoReplace;

// As the kernel does: a chain of more links than this is a loop.
constexpr int kMaxLinkHops = 40;
// How often a FIFO without a reader is tried again.
constexpr int kReaderPoll_ms = 20;

// `path` with the links its last part leads through followed: the name a file written
// "through" it really takes.
std::string follow_links(const std::string& path) {
  // A name that does not exist is returned as it is. A dangling link leads to the name it points
  // at, so a new file is created there.
  std::string p = path;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat link {};
    if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return p;
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(p.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return p;
    const std::string to(buffer.data(), static_cast<size_t>(n));
    // A relative link target is resolved against the folder of the link itself.
    p = to[0] == '/' ? to : (fs::path(p).parent_path() / to).string();
  }
  return p;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a stream for writing. A FIFO without a reader is tried again until it has one
// or a stop signal comes (an open that blocks would not notice the signal).
int open_stream(const std::string& path) {
  for (;;) {
    // With O_NONBLOCK, opening a FIFO that has no reader fails with ENXIO instead of blocking.
    // Non-blocking mode is then cleared, so writes wait as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    struct stat st {};
    const int error = errno;
    // Any failure other than a FIFO still waiting for its reader is final.
    if (error != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
    if (stop_signalled()) {
      // On a stop signal, errno is set to EINTR, so the caller's message gives that as the reason.
      errno = EINTR;
      return -1;
    }
    ::poll(nullptr, 0, kReaderPoll_ms);
  }
}

std::string named(const std::string& what, const std::string& name) {
  return what + " " + quoted_text(name);
}

std::string with_reason(std::string message, int error_number) {
  if (error_number != 0) message += std::string(": ") + std::strerror(error_number);
  return message;
}

// Renames without replacing: "" done, else errno's story in `error_number`.
bool rename_no_replace(const std::string& from, const std::string& to, int& error_number) {
  // Three methods are tried in order: renameat2 with RENAME_NOREPLACE; a hard link, which fails
  // with EEXIST on an existing name, followed by removing the old name; and last a look at the
  // target just before a plain rename. g_no_replace selects the first of these to use.
  if (g_no_replace == NoReplaceMethod::kRenameNoReplace) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    error_number = errno;
    // A file system without the flag: a hard link gives the same promise.
    if (error_number != EINVAL && error_number != ENOSYS && error_number != ENOTSUP) return false;
  }
  if (g_no_replace != NoReplaceMethod::kCheckThenRename) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    error_number = errno;
    // A file system without hard links either.
    if (error_number != EPERM && error_number != ENOTSUP && error_number != EOPNOTSUPP &&
        error_number != EMLINK) {
      return false;
    }
  }
  // Last resort: a look just before the rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    error_number = EEXIST;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error_number = errno;
  return false;
}

// Gives `temp` the name `target` ("" done, else why not; `temp` is then gone). `label`
// names the output as the user gave it, for messages.
std::string commit_temp(const std::string& label, const std::string& temp,
                        const std::string& target, bool replace) {
  const StopSignalsHeld held;
  std::string error;
  if (stop_signalled()) {
    error = label + " not written: the run was stopped";
  } else if (replace) {
    // lstat here does not follow the target. A link or a regular file may be replaced, but if
    // something else has taken the name since the check, such as a folder, nothing is renamed.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      error = label + " is no longer a file";
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
      error = with_reason("cannot write " + label, errno);
    }
  } else if (int error_number = 0; !rename_no_replace(temp, target, error_number)) {
    error = error_number == EEXIST
                ? label + " appeared while it was being written (--force replaces it)"
                : with_reason("cannot write " + label, error_number);
  }
  // The temporary file is removed only on failure. It is untracked in both cases, because after a
  // rename its name is no longer there.
  if (!error.empty()) ::unlink(temp.c_str());
  untrack_temp_file(temp);
  return error;
}

// Frames are written from worker threads: one tracks or untracks at a time (the signal
// handler only reads).
std::mutex g_tracking;

}  // namespace

void use_no_replace_method(NoReplaceMethod method) {
  g_no_replace = method;
}

OutputTarget output_target(const std::string& path) {
  OutputTarget target;
  struct stat link {};
  target.name_taken = ::lstat(path.c_str(), &link) == 0;
  target.resolved = follow_links(path);
  struct stat st {};
  // When nothing exists behind the name, only name_taken and resolved are filled in; lstat counts
  // a dangling link as taken.
  if (::stat(path.c_str(), &st) != 0) return target;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  // This process's own standard output or error, as /dev/stdout names it: written in
  // place, however the shell opened it.
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat standard {};
    // The name reaches this process's own standard output or error, either through a link such as
    // /dev/stdout or as something other than a regular file. It is then written in place through
    // that descriptor. A regular file named directly goes through a temporary name like any other
    // file.
    if (::fstat(fd, &standard) == 0 && same_file(st, standard) &&
        (S_ISLNK(link.st_mode) || !S_ISREG(st.st_mode))) {
      target.kind = OutputKind::kStream;
      target.standard_fd = fd;
      return target;
    }
  }
  if (S_ISREG(st.st_mode)) {
    target.kind = OutputKind::kFile;
  } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    target.kind = OutputKind::kStream;
  } else if (S_ISDIR(st.st_mode)) {
    target.kind = OutputKind::kFolder;
  } else {
    target.kind = OutputKind::kOther;
  }
  return target;
}

std::string OutputFile::start(const std::string& what, const std::string& target, bool replace) {
  discard();
  label_ = named(what, target);
  replace_ = replace;
  error_.clear();
  const OutputTarget t = output_target(target);
  // Files and new names are allowed through, and streams too.
  if (t.kind == OutputKind::kFolder) return named(what, target) + " is a folder";
  if (t.kind == OutputKind::kOther) return named(what, target) + " is neither a file nor a stream";
  in_place_ = t.kind == OutputKind::kStream;
  standard_fd_ = t.standard_fd;
  // A stream is written at the name given. A file is written beside the name its links lead to, so
  // the link stays and its target is the file replaced.
  target_ = in_place_ ? target : t.resolved;
  path_ = in_place_ ? target : temp_path_for(t.resolved);
  return {};
}

std::string OutputFile::prepare(const std::string& what, const std::string& target, bool replace) {
  if (std::string error = start(what, target, replace); !error.empty()) return error;
  // No descriptor is opened here. Whatever writes path_ must create it before close() gives it the
  // target's name.
  if (!in_place_) track_temp_file(path_);
  open_ = true;
  return {};
}

std::string OutputFile::open(const std::string& what, const std::string& target, bool replace) {
  if (std::string error = start(what, target, replace); !error.empty()) return error;
  int fd = -1;
  if (in_place_) {
    // Standard output or error is duplicated to a descriptor of 3 or higher that closes on exec,
    // so closing file_ leaves the process's own descriptor open.
    fd = standard_fd_ >= 0 ? ::fcntl(standard_fd_, F_DUPFD_CLOEXEC, 3) : open_stream(path_);
  } else {
    track_temp_file(path_);
    // O_EXCL ensures the temporary name never overwrites a file that is already there.
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  return take(fd);
}

std::string OutputFile::open_standard(const std::string& what, int fd) {
  discard();
  label_ = what + (fd == STDOUT_FILENO ? " to standard output" : " to standard error");
  replace_ = false;
  error_.clear();
  in_place_ = true;
  standard_fd_ = fd;
  target_ = path_ = fd == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr";
  return take(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

std::string OutputFile::take(int fd) {
  if (fd < 0) {
    const int error_number = errno;
    if (!in_place_) untrack_temp_file(path_);
    return with_reason("cannot write " + label_, error_number);
  }
  struct stat st {};
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  // A start offset is recorded only for a regular file whose offset can be read, for example a
  // standard output redirected to a file in append mode, which may begin past 0.
  rewindable_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && offset >= 0;
  start_offset_ = rewindable_ ? static_cast<long>(offset) : 0;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error_number = errno;
    ::close(fd);
    if (!in_place_) discard_output(path_);
    return with_reason("cannot write " + label_, error_number);
  }
  open_ = true;
  return {};
}

bool OutputFile::write(const void* bytes, size_t count) {
  if (file_ == nullptr || failed()) return false;
  if (count == 0) return true;
  // A line-buffered stream counts the bytes as taken even when passing them on failed:
  // its error flag tells.
  errno = 0;
  if (std::fwrite(bytes, 1, count, file_) == count && std::ferror(file_) == 0) return true;
  note_write_error();
  return false;
}

void OutputFile::note_write_error() {
  fail_with_errno(errno);
}

void OutputFile::fail_with_errno(int error_number) {
  // The reader of a pipe has gone: the run stops as SIGPIPE would stop it.
  if (error_number == EPIPE) note_broken_pipe();
  // Only the first error is kept, so a later write or close cannot hide what failed first.
  if (error_.empty()) error_ = with_reason("cannot write " + label_, error_number);
}

std::string OutputFile::close() {
  // A second close(), or a close() after discard(), only returns the stored error.
  if (!open_) return error_;
  open_ = false;
  if (file_ != nullptr) {
    errno = 0;
    // Buffered bytes are flushed first, so an error in writing them is caught before fclose.
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) note_write_error();
    if (std::fclose(file_) != 0) note_write_error();
    file_ = nullptr;
  }
  if (in_place_) return error_;
  if (failed()) {
    discard_output(path_);
    return error_;
  }
  // Renaming happens only when every write and the close succeeded.
  error_ = commit_temp(label_, path_, target_, replace_);
  return error_;
}

// The file is closed without recording errors, and a temporary file is removed, so the target
// stays as it was.
void OutputFile::discard() {
  if (!open_) return;
  open_ = false;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!in_place_) discard_output(path_);
}

void discard_output(const std::string& temp) {
  untrack_temp_file(temp);
  ::unlink(temp.c_str());
}

std::string temp_path_for(const std::string& target) {
  const fs::path path(target);
  std::string name = ".";
  name += path.stem().string();
  // The process ID and the serial number keep names apart between runs and between outputs. For
  // example, out/video.mp4 in process 1234 with serial 0 becomes out/.video.part-1234-0.mp4. The
  // extension stays last, so ffmpeg still picks the container from it.
  name += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(g_serial++);
  name += path.extension().string();
  return (path.parent_path() / name).string();
}

void track_temp_file(const std::string& path) {
  // A path too long for a slot, with its terminating byte, is not tracked.
  if (path.size() + 1 > kMaxTrackedPath) return;
  const std::lock_guard lock(g_tracking);
  for (auto& slot : g_tracked) {
    if (slot[0] == '\0') {
      // The copy includes the terminating byte. Because the first byte marks the slot in use, a
      // signal handler reading the slot meanwhile finds it either free or whole.
      std::memcpy(slot.data() + 1, path.c_str() + 1, path.size());  // the rest first,
      slot[0] = path[0];                                            // then in use
      return;
    }
  }
}

void untrack_temp_file(const std::string& path) {
  const std::lock_guard lock(g_tracking);
  for (auto& slot : g_tracked) {
    // Every slot holding this name is freed, so a name tracked twice is cleared in both places.
    if (slot[0] != '\0' && path == slot.data()) slot[0] = '\0';
  }
}

// No lock is taken here, because the signal handler calls this while another thread may hold
// g_tracking. If unlink fails, rmdir is tried, which removes the name only when it is an empty
// folder.
void unlink_tracked_temp_files() {
  for (auto& slot : g_tracked) {
    if (slot[0] != '\0' && ::unlink(slot.data()) != 0) ::rmdir(slot.data());
  }
}

std::string output_refusal(const std::string& what, const std::string& target, bool force,
                           const std::vector<std::string>& inputs,
                           const std::vector<std::string>& input_dirs) {
  const OutputTarget t = output_target(target);
  if (t.kind == OutputKind::kFolder) return named(what, target) + " is a folder";
  if (t.kind == OutputKind::kOther) return named(what, target) + " is neither a file nor a stream";
  std::error_code error;
  for (const std::string& input : inputs) {
    // fs::equivalent reports an error, not a match, for a name that does not exist, so a new
    // output never counts as an input.
    if (fs::equivalent(target, input, error)) return named(what, target) + " is also an input";
  }
  // The folder checked is the one the data really lands in: the given name for a stream, and the
  // end of the links for a file.
  const fs::path written = t.kind == OutputKind::kStream ? fs::path(target) : fs::path(t.resolved);
  const fs::path folder = fs::weakly_canonical(fs::absolute(written, error).parent_path(), error);
  for (const std::string& dir : input_dirs) {
    if (!error && fs::equivalent(folder, dir, error)) {
      return named(what, target) + " would be written into the data folder";
    }
    error.clear();
  }
  // Streams may always be written; for a file, any existing name, even a dangling link, needs
  // --force.
  if (!force && t.kind != OutputKind::kStream && t.name_taken) {
    return named(what, target) + " exists (--force replaces it)";
  }
  return {};
}

namespace {

// What an output writes to, for telling two outputs apart: the file there now, and the
// full name a new file would take.
struct OutputIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path name;  // empty for a stream
};

OutputIdentity identity_of(const NamedOutput& output) {
  OutputIdentity id;
  struct stat st {};
  // "-" names the descriptor in standard_fd, so it is identified by that descriptor's file alone.
  if (output.path == "-") {
    id.exists = ::fstat(output.standard_fd, &st) == 0;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  const OutputTarget t = output_target(output.path);
  id.exists = t.kind != OutputKind::kNew;
  id.device = t.device;
  id.inode = t.inode;
  if (t.kind != OutputKind::kStream) {
    std::error_code error;
    const fs::path full = fs::absolute(t.resolved, error);
    // The folder is made canonical, and the file's own name is kept as given, so two names for a
    // file that does not exist yet can still be told to be the same.
    id.name = fs::weakly_canonical(full.parent_path(), error) / full.filename();
  }
  return id;
}

bool is_frame_name(const std::string& name) {
  constexpr std::string_view kPrefix = "frame-";
  constexpr std::string_view kSuffix = ".png";
  // A match is "frame-", at least six digits, then ".png": "frame-000012.png" matches, and
  // "frame-12.png" does not.
  if (name.size() < kPrefix.size() + 6 + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  for (size_t i = kPrefix.size(); i < name.size() - kSuffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string output_clash(const std::vector<NamedOutput>& outputs, const std::string& frames_dir) {
  std::vector<std::pair<const NamedOutput*, OutputIdentity>> known;
  std::error_code error;
  const fs::path frames =
      frames_dir.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(frames_dir), error);
  for (const NamedOutput& output : outputs) {
    if (output.path.empty()) continue;
    const OutputIdentity id = identity_of(output);
    for (const auto& [other, other_id] : known) {
      // Two outputs clash when they reach the same existing file, or when they would create the
      // same full name. Only the first clash found is reported.
      const bool same = (id.exists && other_id.exists && id.device == other_id.device &&
                         id.inode == other_id.inode) ||
                        (!id.name.empty() && id.name == other_id.name);
      if (same) {
        return other->option + " and " + output.option + " name the same file " +
               quoted_text(output.path);
      }
    }
    // An output inside the --frames folder under a name that frame files take would be overwritten
    // by a frame.
    if (!frames.empty() && !id.name.empty() && id.name.parent_path() == frames &&
        is_frame_name(id.name.filename().string())) {
      return output.option + " " + quoted_text(output.path) + " is one of the --frames files";
    }
    known.emplace_back(&output, id);
  }
  return {};
}

std::string free_name(const std::string& stem, const std::string& ext) {
  std::error_code error;
  std::string name = stem + ext;
  // symlink_status does not follow links, so a dangling link also takes up a name. For "shot" and
  // ".png" the names tried are shot.png, then shot-2.png, shot-3.png, and so on.
  for (int n = 2; fs::exists(fs::symlink_status(name, error)); ++n) {
    name = stem + "-" + std::to_string(n) + ext;
  }
  return name;
}

std::string write_whole_file(const std::string& what, const std::string& target,
                             const std::string& text, bool replace) {
  OutputFile out;
  if (std::string error = out.open(what, target, replace); !error.empty()) return error;
  if (!out.write(text.data(), text.size())) {
    const std::string error = out.error();
    // Discarding removes the temporary file, and the error is copied first so it is not lost.
    out.discard();
    return error;
  }
  return out.close();
}

}  // namespace host
