/*
 * Turns the scene shown in each frame into chapters, writes them as ffmpeg's FFMETADATA1 text, and
 * puts them into a video that is already written. ChapterList gathers chapters as the frames go by
 * and renders the text. add_chapter_input adds such a text file to an ffmpeg command line, and
 * MetadataFile keeps the text in a temporary file for as long as the object lives. ChapterWriter
 * starts ffmpeg on the finished video with that file, and done() reaps it later. When ffmpeg
 * succeeds, the copy with chapters is renamed over the video; otherwise the copy and the metadata
 * file are removed.
 */
#include "host/capture/chapters.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/capture/output_file.h"
#include "host/scene_titles.h"
#include "platform/vga.h"

// Handed to posix_spawnp, so ffmpeg gets this process's environment, including the PATH it is
// looked up in.
extern char** environ;

namespace host {

namespace {

// A title as the metadata file wants it: '=', ';', '#', '\' and line ends escaped.
std::string escaped_title(std::string_view title) {
  // Each special character gets a backslash before it: "Intro; part 1" becomes "Intro\; part 1".
  std::string out;
  for (const char c : title) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void ChapterList::on_frame(uint64_t frame, int scene) {
  // A chapter opens only where the scene differs from the last chapter's. Frames 0 to 2 of scene 1
  // and frames 3 to 4 of scene 2 give {0, 1} and {3, 2}, with frames_ ending at 5.
  if (chapters_.empty() || chapters_.back().scene != scene) chapters_.push_back({frame, scene});
  // One past the latest frame, so the last chapter ends after it.
  frames_ = frame + 1;
}

std::string ChapterList::ffmetadata() const {
  if (chapters_.empty()) return {};
  std::string text = ";FFMETADATA1\n";
  for (size_t i = 0; i < chapters_.size(); ++i) {
    // A chapter ends where the next one starts, and the last one ends at frames_. With the
    // chapters above, the first runs from START=0 to END=3 and the second from 3 to 5.
    const uint64_t end = i + 1 < chapters_.size() ? chapters_[i + 1].first_frame : frames_;
    // With the refresh rate counted in thousandths of a hertz, one tick of this timebase is one
    // frame, so START and END can be plain frame numbers.
    text += "[CHAPTER]\nTIMEBASE=1000/" + std::to_string(pc::kRefreshMilliHz) +
            "\nSTART=" + std::to_string(chapters_[i].first_frame) + "\nEND=" + std::to_string(end) +
            "\ntitle=" + escaped_title(scene_title(chapters_[i].scene)) + "\n";
  }
  return text;
}

void add_chapter_input(std::vector<std::string>& args, const std::string& metadata_path) {
  // Every option before an -i belongs to that input, and the output's options follow
  // the inputs: the file goes in just after the last input, and its number is the count
  // of the inputs before it.
  size_t after_inputs = 1;
  long inputs = 0;
  // The bound i + 1 < size counts only an -i that has a file after it. For the writer's command,
  // the -i at index 6 gives after_inputs 8 and one input, so the metadata becomes input 1. With no
  // -i at all, the file goes right after the program name as input 0.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-i") continue;
    after_inputs = i + 2;
    ++inputs;
  }
  const std::string index = std::to_string(inputs);
  // Inputs are counted before this insertion, so `index` is the number the new input takes. The
  // last argument must be the output's name, because the mapping options go just before it.
  args.insert(args.begin() + static_cast<std::ptrdiff_t>(after_inputs),
              {"-f", "ffmetadata", "-i", metadata_path});
  // Before the output's name, the last argument.
  args.insert(args.end() - 1, {"-map_metadata", index, "-map_chapters", index});
}

MetadataFile::MetadataFile(const std::string& text) {
  // An empty TMPDIR is treated as if it were unset.
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/ironvalve-chapters-XXXXXX";
  // mkstemp fills the XXXXXX in `pattern` in place and creates the file exclusively, so pattern
  // then holds the real name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return;
  // Tracked from the moment it exists, so a stop signal arriving during the write still removes
  // it.
  track_temp_file(pattern);
  size_t done = 0;
  // Short writes continue from where they stopped and EINTR retries; an error or a zero-byte write
  // ends the loop early.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // A partly written file is removed, and path_ stays empty, which is how callers learn of the
  // failure.
  if (done != text.size()) {
    ::unlink(pattern.c_str());
    untrack_temp_file(pattern);
    return;
  }
  path_ = pattern;
}

MetadataFile::~MetadataFile() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  untrack_temp_file(path_);
}

ChapterWriter::~ChapterWriter() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    end("stopped");
  }
}

bool ChapterWriter::start(const std::string& video_path, const std::string& ffmetadata) {
  video_path_ = video_path;
  metadata_ = std::make_unique<MetadataFile>(ffmetadata);
  // If the text cannot be written, temp_ is still empty, so there is nothing beside the video to
  // remove.
  if (metadata_->path().empty()) {
    error_ = "cannot write the chapters' metadata file";
    return false;
  }
  // The copy goes beside the video under a name with the same extension, so ffmpeg picks the same
  // container for it and the rename stays within one folder.
  temp_ = temp_path_for(video_path);
  track_temp_file(temp_);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                   "-y",     "-i",           video_path,  "-map",  "0",
                                   "-c",     "copy",         temp_};
  // The chapter input is added before faststart, so "-movflags +faststart" lands after the mapping
  // options, still just before the output's name.
  add_chapter_input(args, metadata_->path());
  std::string ext = std::filesystem::path(video_path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".mp4" || ext == ".m4v") args.insert(args.end() - 1, {"-movflags", "+faststart"});
  // No input, and its messages dropped: only its status counts.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp searches PATH for "ffmpeg" and returns an error number instead of setting errno,
  // which is why strerror takes `spawned`.
  const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    end(std::string("cannot start ffmpeg: ") + std::strerror(spawned));
    return false;
  }
  return true;
}

bool ChapterWriter::done(bool wait) {
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t reaped = 0;
  // With `wait` false, WNOHANG makes waitpid return 0 while ffmpeg still runs; EINTR retries
  // either way.
  while ((reaped = ::waitpid(pid_, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (reaped == 0) return false;
  pid_ = -1;
  // A failed waitpid, an exit by signal, and a nonzero exit status all count as ffmpeg failing,
  // and the video keeps no chapters.
  if (reaped < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    end("ffmpeg could not add the chapters");
  } else if (::rename(temp_.c_str(), video_path_.c_str()) != 0) {
    end(std::string("cannot rename the video with chapters: ") + std::strerror(errno));
  } else {
    end("");
  }
  return true;
}

void ChapterWriter::end(const std::string& error) {
  error_ = error;
  if (!temp_.empty()) {
    // The copy is removed only on failure; after a successful rename its name no longer exists.
    if (!error.empty()) ::unlink(temp_.c_str());
    untrack_temp_file(temp_);
    temp_.clear();
  }
  // Destroying the MetadataFile removes the temporary metadata file.
  metadata_.reset();
}

}  // namespace host
