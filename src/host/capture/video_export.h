// A video file written through the ffmpeg command: raw RGB frames on one pipe and
// 16-bit stereo PCM on another, at the VGA's 70.086 frames per second. ffmpeg writes
// a temporary file beside a file target, which takes the target's name once ffmpeg
// finished well (a stream target it writes in place: OutputFile's rules). No
// wait on ffmpeg is unbounded: it notices ffmpeg's exit, a pipe ffmpeg stopped
// reading, and a stop signal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/capture/frame_stream.h"
#include "host/capture/output_file.h"
#include "host/capture/unique_fd.h"
#include "host/picture/frame_scaler.h"
#include "host/picture/yuv_frame.h"

namespace host {

inline constexpr int kVideoWidth = 1440;
inline constexpr int kVideoHeight = 1080;

// Whether the ffmpeg command can be found on the PATH.
bool ffmpeg_available();

// How the frames for a file are sent: YUV 4:2:0 for the lossy codecs that take it
// (MP4, MOV, M4V, WebM), so that ffmpeg need not convert them; RGB for the others
// (the lossless MKV keeps every colour). `to_stream`: written to a stream in place.
FramePixels video_frame_pixels(const std::string& path, bool to_stream = false);

// ffmpeg's arguments for a file: H.264 + AAC in MP4 (and MOV/M4V), FFV1 + FLAC in
// MKV, VP9 + Opus in WebM; anything else is left to ffmpeg's defaults for the
// extension. The frames come as a frame stream (frame_stream.h) of width x height,
// whose header tells ffmpeg their size. `to_stream`: ffmpeg writes to its descriptor 4,
// in the container the extension names (an MP4 fragmented), or H.264 + AAC in Matroska
// when it names none.
std::vector<std::string> ffmpeg_arguments(const std::string& path, int width, int height,
                                          int audio_rate_hz, bool to_stream = false);

class VideoExport {
 public:
  VideoExport() = default;
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;
  ~VideoExport();

  // Starts ffmpeg; "" when it runs, else the message. A file of that name is replaced
  // only when `replace` (--force). `chapters_path`: ffmpeg's metadata file with the
  // video's chapters, or "".
  [[nodiscard]] std::string open(const std::string& path, int audio_rate_hz,
                                 int width = kVideoWidth, int height = kVideoHeight,
                                 bool replace = false, const std::string& chapters_path = "");
  bool is_open() const { return pid_ > 0; }
  // One frame at its native size, scaled to the video's size.
  void add_frame(const uint8_t* rgb, int width, int height);
  // Interleaved stereo samples.
  void add_audio(const std::vector<int16_t>& stereo);
  // Ends the streams and waits for ffmpeg; "" when the file was written, else the
  // message with ffmpeg's own last line. After a stop signal, or when ffmpeg failed,
  // nothing is left behind.
  [[nodiscard]] std::string close();
  // Ends ffmpeg at once and removes what it wrote.
  void abandon();
  // ffmpeg failed or stopped reading: nothing more is sent and close() reports it.
  bool failed() const { return broken_; }
  uint64_t frames() const { return frames_; }
  const std::string& path() const { return path_; }

 private:
  // Writes what is pending on both pipes, waiting while either has more than
  // `limit` bytes pending.
  void pump(size_t limit);
  // Queues the last frame scaled, at frame `index`'s time.
  void send_frame(uint64_t index);
  // ffmpeg's standard error, keeping its last line; false at its end.
  bool read_messages();
  // Reaps ffmpeg if it has ended; true when it has.
  bool ffmpeg_ended();
  std::string failure_message() const;
  // The folder the video goes to has no room left.
  bool disk_full() const;

  std::string path_;
  OutputFile output_;  // what ffmpeg writes, and the name it takes
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;            // ffmpeg's wait status once reaped
  UniqueFd messages_fd_;      // ffmpeg's standard error
  std::string message_;       // the line being read
  std::string last_message_;  // ffmpeg's last complete line
  int message_lines_ = 0;
  int width_ = 0, height_ = 0;
  FramePixels pixels_ = FramePixels::kRgb24;
  FrameScaler scaler_;
  YuvFrameScaler yuv_scaler_;
  std::vector<uint8_t> source_;  // the last frame scaled, at its own size
  int source_w_ = 0, source_h_ = 0;
  std::vector<uint8_t> scaled_;  // as sent to ffmpeg
  uint64_t sent_ = 0;            // frames up to the last one sent
  // Bytes on their way to one of ffmpeg's pipes: whole buffers in order, the first
  // one written up to `sent`. Emptied buffers are kept for reuse.
  struct Pending {
    UniqueFd fd;
    std::deque<std::vector<uint8_t>> buffers;
    size_t sent = 0;
    size_t bytes = 0;  // not yet written
    std::vector<std::vector<uint8_t>> spare;
    std::vector<uint8_t> take_spare();
    void push(std::vector<uint8_t> buffer);
    // Writes what the pipe takes now; false when the pipe is broken.
    bool write_some();
    // Drops what is pending and closes the pipe.
    void clear();
  };
  Pending video_;
  Pending audio_;
  uint64_t frames_ = 0;
  bool broken_ = false;
};

}  // namespace host
