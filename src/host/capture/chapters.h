// The chapters of a video: one per scene seen in it, titled with the scene's name and
// counted in the video's frames, as ffmpeg's metadata file (FFMETADATA1) gives them to
// every container that keeps chapters (.mp4, .mkv, .webm).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class ChapterList {
 public:
  struct Chapter {
    uint64_t first_frame = 0;
    int scene = 0;
    bool operator==(const Chapter&) const = default;
  };

  // Frame `frame` of the video shows `scene`; a new chapter starts where the scene
  // changes (a scene that no frame shows gets none).
  void on_frame(uint64_t frame, int scene);
  void clear() { chapters_.clear(), frames_ = 0; }
  const std::vector<Chapter>& chapters() const { return chapters_; }
  // Frames seen: the end of the last chapter.
  uint64_t frames() const { return frames_; }
  // As ffmpeg's metadata file: one [CHAPTER] a chapter, its START and END in frames of
  // the VGA's 70.086 Hz, its title the scene's name. "" without chapters.
  std::string ffmetadata() const;

 private:
  std::vector<Chapter> chapters_;
  uint64_t frames_ = 0;
};

// ffmpeg's arguments with `metadata_path` (an FFMETADATA1 file) as one more input, just
// after the others, whose metadata and chapters go into the output.
void add_chapter_input(std::vector<std::string>& args, const std::string& metadata_path);

// A metadata file with `text` in the temporary folder ($TMPDIR, or /tmp), removed by
// the destructor; path() is "" when it could not be written.
class MetadataFile {
 public:
  explicit MetadataFile(const std::string& text);
  ~MetadataFile();
  MetadataFile(const MetadataFile&) = delete;
  MetadataFile& operator=(const MetadataFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Puts chapters into a finished video file (a recording whose scenes were known only as
// it was made), in the background: ffmpeg copies the streams into a file beside it with
// the chapters, which then takes the video's name. Where that fails the video is left
// as it was, without chapters.
class ChapterWriter {
 public:
  ChapterWriter() = default;
  ChapterWriter(const ChapterWriter&) = delete;
  ChapterWriter& operator=(const ChapterWriter&) = delete;
  // Ends ffmpeg if it still runs, and removes its file.
  ~ChapterWriter();

  // Starts ffmpeg; false (and error() says why) when it cannot.
  bool start(const std::string& video_path, const std::string& ffmetadata);
  // Whether ffmpeg is done and the file renamed (waiting for it when `wait`).
  bool done(bool wait);
  // "" or why the video has no chapters.
  const std::string& error() const { return error_; }
  const std::string& video_path() const { return video_path_; }

 private:
  void end(const std::string& error);

  std::string video_path_;
  std::string temp_;
  std::unique_ptr<MetadataFile> metadata_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace host
