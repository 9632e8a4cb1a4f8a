// A 16-bit PCM WAV file written as it goes; the sizes are filled in at close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // False (the file not opened) when it cannot be created.
  bool open(const std::string& path, int rate_hz, int channels);
  // Interleaved samples, a whole number of frames.
  void write(const std::vector<int16_t>& samples);
  // Fills in the sizes; false when any write failed.
  bool close();
  bool is_open() const { return file_ != nullptr; }
  uint64_t frames_written() const { return bytes_ / (2u * static_cast<unsigned>(channels_)); }

 private:
  std::FILE* file_ = nullptr;
  int rate_hz_ = 0;
  int channels_ = 2;
  uint64_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
