// A PCM WAV file written as it goes, through an OutputFile: a file gets its sizes at
// close and only then its name; a stream (a FIFO, a terminal, a pipe) gets the header
// streams use, sizes 0xFFFFFFFF ("to the end"). Samples are 16-bit signed (the
// speakers' mix) or 8-bit unsigned (a sound device's own levels). The sizes are 32-bit,
// so a file holds at most kMaxWavDataBytes of sound: a write past that fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/output_file.h"

namespace host {

enum class SampleWidth { k8Bit = 1, k16Bit = 2 };  // bytes per sample

// The most sound a WAV file holds: its RIFF size (the data, 36 header bytes and a pad
// byte) must fit in 32 bits.
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36 - 1;

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // False (the file not opened; error() says why) when it cannot be written. A file of
  // that name is replaced at close only when `replace` (--force).
  bool open(const std::string& path, int rate_hz, int channels, SampleWidth width,
            bool replace = false);
  // Interleaved samples, a whole number of frames, of the file's width (a write of
  // the other width fails).
  void write(const std::vector<int16_t>& samples);
  void write(const std::vector<uint8_t>& samples);
  // Fills in the sizes (and pads odd data to a whole word) and gives the file its
  // name; false (and nothing left behind) when any write failed.
  bool close();
  // Removes what was written; the target is left as it was.
  void abandon();
  // A write has failed already.
  bool failed() const { return failed_; }
  // Why it failed.
  const std::string& error() const { return error_; }
  bool is_open() const { return out_.is_open(); }
  // The temporary file being written while open; "" when the bytes go to the target
  // itself (a stream), which is never ours to remove.
  std::string temp_path() const { return out_.in_place() ? std::string() : out_.path(); }
  uint64_t frames_written() const { return bytes_ / frame_bytes(); }
  // A smaller size limit than the format's, so that tests reach it cheaply.
  void limit_data_bytes(uint64_t max_bytes) { max_data_bytes_ = max_bytes; }

 private:
  uint32_t frame_bytes() const {
    return static_cast<uint32_t>(width_) * static_cast<uint32_t>(channels_);
  }
  void write_bytes(const uint8_t* bytes, size_t count);
  void fail(std::string why);

  OutputFile out_;
  std::vector<char> buffer_;  // the file's own buffer: a few large writes, not many small
  std::string path_;
  int rate_hz_ = 0;
  int channels_ = 2;
  SampleWidth width_ = SampleWidth::k16Bit;
  uint64_t bytes_ = 0;
  uint64_t max_data_bytes_ = kMaxWavDataBytes;
  bool failed_ = false;
  std::string error_;
};

// Why `seconds` of sound in this format cannot go to the WAV file `path`, or "": a
// file holds at most kMaxWavDataBytes (a stream has no such limit).
std::string wav_length_refusal(const std::string& path, double seconds, int rate_hz, int channels,
                               SampleWidth width);

}  // namespace host
