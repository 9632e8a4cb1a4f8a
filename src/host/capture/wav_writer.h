// A PCM WAV file written as it goes, under a temporary name beside the target; the
// sizes are filled in at close, and only then does the file take the target's name. Samples are
// 16-bit signed (the speakers' mix) or 8-bit unsigned (a sound device's own levels).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

enum class SampleWidth { k8Bit = 1, k16Bit = 2 };  // bytes per sample

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // False (the file not opened) when it cannot be created. An existing file of that
  // name is replaced at close.
  bool open(const std::string& path, int rate_hz, int channels, SampleWidth width);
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
  bool is_open() const { return file_ != nullptr; }
  // The temporary file being written while open.
  const std::string& temp_path() const { return temp_path_; }
  uint64_t frames_written() const { return bytes_ / frame_bytes(); }

 private:
  uint32_t frame_bytes() const {
    return static_cast<uint32_t>(width_) * static_cast<uint32_t>(channels_);
  }
  void write_bytes(const uint8_t* bytes, size_t count);

  std::vector<char> buffer_;  // the file's own buffer: a few large writes, not many small
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temp_path_;
  int rate_hz_ = 0;
  int channels_ = 2;
  SampleWidth width_ = SampleWidth::k16Bit;
  uint64_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
