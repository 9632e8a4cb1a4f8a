// What a host writes while the program runs, whichever host it is: the trace, PNG
// frames, the speakers' sound (as WAV, and for the window's audio device) and video.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/chapters.h"
#include "host/capture/frame_files.h"
#include "host/capture/trace_sink.h"
#include "host/capture/video_export.h"
#include "host/capture/wav_writer.h"
#include "host/options.h"
#include "host/speaker_mix.h"
#include "platform/vga.h"

namespace host {

class Capture {
 public:
  // want_audio: someone (the window's audio device) takes the samples of every
  // retrace even without --wav or --video.
  Capture(const Options& options, bool want_audio);

  // Creates the output files and folders and starts ffmpeg for --video; "" when all
  // is well, else the message.
  [[nodiscard]] std::string open();
  // After the machine's reset: frame 0 (the screen the program starts from).
  void start();
  // At every retrace: frame `index` and the sound up to now. The new samples (48 kHz
  // stereo) are left in audio().
  void on_retrace(uint64_t index);
  // A trace line: written to --trace, and a scene's start names what the frames show.
  void on_trace(const std::string& line);

  // Quiet: a silent replay. The sound is mixed as ever (so that what follows sounds as
  // in a run from power-on) but goes nowhere, and no frame is written.
  void set_quiet(bool quiet) { quiet_ = quiet, begin_ = false; }
  bool quiet() const { return quiet_; }
  // Ends the quiet at the next retrace: its frame is the first one out, and the sound
  // from its time on (the sample it falls in) the first sound.
  void begin_at_next_retrace() { begin_ = quiet_; }
  // After a machine reset within the run (a replay from power-on): the new machine's
  // sound devices; nothing is written.
  void restart();
  // The scenes of the frames written (or, before --video opens, that would be written).
  const ChapterList& chapters() const { return chapters_; }
  // The chapters the --video file gets (ffmpeg's metadata file), known before the run.
  void set_video_chapters(std::string ffmetadata) { video_chapters_ = std::move(ffmetadata); }
  const std::vector<int16_t>& audio() const { return audio_; }
  // The frame rendered at the last retrace (rendered on demand when no output needed it,
  // and only when the card's picture may have changed).
  const pc::Frame& frame();
  // Moves on each time frame() renders afresh.
  uint64_t frame_version() const { return frame_version_; }

  // Video recording started or stopped while running (the window's hot key). Its
  // chapters are put in once it is finished.
  [[nodiscard]] std::string start_video(const std::string& path);
  [[nodiscard]] std::string stop_video();
  bool recording() const { return video_.is_open(); }

  // An output failed: the run should end now (finish() says what failed).
  bool failed() const;
  // An output goes to standard output (--wav /dev/stdout).
  bool has_stdout() const { return has_stdout_; }
  // An output other than the trace goes to standard error (--video /dev/stderr): the
  // run's notices stay out of it.
  bool has_stderr() const { return has_stderr_; }

  // After the program ended: the last sound, files closed and given their names. ""
  // or what failed. After a stop signal nothing takes its name.
  [[nodiscard]] std::string finish();
  // Drops every output being written; the targets are left as they were.
  void abandon();

 private:
  void drain_audio();
  // Puts the chapters into the recording just finished, in the background.
  void put_chapters_into(const std::string& path);
  // Forgets the chapter writers that are done (`wait`: once all are), saying where one
  // failed.
  void reap_chapter_writers(bool wait);
  void write_frame(uint64_t index);
  std::string frame_path(uint64_t index) const;

  Options options_;
  bool want_audio_;
  TraceSink trace_;
  WavWriter wav_;
  VideoExport video_;
  std::unique_ptr<SpeakerMix> mix_;
  std::vector<int16_t> audio_;
  pc::Frame frame_;
  std::optional<pc::PictureStamp> frame_stamp_;  // of the picture in frame_
  uint64_t frame_version_ = 0;
  uint64_t next_frame_ = 0;  // PNG frames before it are written already
  FrameFiles frames_;
  uint64_t queued_frame_version_ = 0;  // frame_version_ of the PNG frame queued last
  std::string error_;
  bool quiet_ = false;
  bool begin_ = false;
  int scene_ = 0;  // the scene the frames show
  ChapterList chapters_;
  std::string video_chapters_;
  std::unique_ptr<MetadataFile> video_metadata_;
  // Recordings made from the hot key getting their chapters in the background.
  std::vector<std::unique_ptr<ChapterWriter>> chapter_writers_;
  bool hot_key_video_ = false;
  bool has_stdout_ = false;
  bool has_stderr_ = false;
};

}  // namespace host
