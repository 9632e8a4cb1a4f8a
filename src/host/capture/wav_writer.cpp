#include "host/capture/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "host/capture/output_file.h"

namespace host {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;
// Chunks are word-aligned: odd data is followed by one byte, 8-bit silence.
constexpr int kPadByte = 0x80;
constexpr size_t kBufferBytes = size_t{256} << 10;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

std::array<uint8_t, kHeaderBytes> header(int rate_hz, int channels, SampleWidth width,
                                         uint32_t data_bytes, uint32_t pad_bytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  const auto sample_bytes = static_cast<uint32_t>(width);
  const uint32_t block_align = sample_bytes * static_cast<uint32_t>(channels);
  std::copy_n("RIFF", 4, h.begin());
  put32(&h[4], 36 + data_bytes + pad_bytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  put32(&h[16], 16);  // fmt chunk size
  put16(&h[20], 1);   // PCM
  put16(&h[22], static_cast<uint32_t>(channels));
  put32(&h[24], static_cast<uint32_t>(rate_hz));
  put32(&h[28], static_cast<uint32_t>(rate_hz) * block_align);
  put16(&h[32], block_align);
  put16(&h[34], 8 * sample_bytes);  // bits per sample
  std::copy_n("data", 4, h.begin() + 36);
  put32(&h[40], data_bytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() {
  abandon();
}

bool WavWriter::open(const std::string& path, int rate_hz, int channels, SampleWidth width) {
  path_ = path;
  temp_path_ = temp_path_for(path);
  track_temp_file(temp_path_);
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (file_ == nullptr) {
    untrack_temp_file(temp_path_);
    return false;
  }
  buffer_.resize(kBufferBytes);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  channels_ = channels;
  width_ = width;
  bytes_ = 0;
  failed_ = false;
  const auto h = header(rate_hz, channels, width, 0, 0);
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
  // The rate is needed again at close.
  rate_hz_ = rate_hz;
  return true;
}

void WavWriter::write_bytes(const uint8_t* bytes, size_t count) {
  if (std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
  bytes_ += count;
}

void WavWriter::write(const std::vector<int16_t>& samples) {
  if (file_ == nullptr || samples.empty()) return;
  if (width_ != SampleWidth::k16Bit) {
    failed_ = true;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // The samples already lie in memory as the file wants them.
    write_bytes(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2);
  } else {
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
    }
    write_bytes(bytes.data(), bytes.size());
  }
}

void WavWriter::write(const std::vector<uint8_t>& samples) {
  if (file_ == nullptr || samples.empty()) return;
  if (width_ != SampleWidth::k8Bit) {
    failed_ = true;
    return;
  }
  write_bytes(samples.data(), samples.size());
}

bool WavWriter::close() {
  if (file_ == nullptr) return !failed_;
  const uint32_t data_bytes =
      bytes_ > kMaxDataBytes ? kMaxDataBytes : static_cast<uint32_t>(bytes_);
  const uint32_t pad_bytes = static_cast<uint32_t>(bytes_ & 1);
  if (pad_bytes != 0 && std::fputc(kPadByte, file_) == EOF) failed_ = true;
  const auto h = header(rate_hz_, channels_, width_, data_bytes, pad_bytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) {
    discard_output(temp_path_);
    return false;
  }
  if (!commit_output(temp_path_, path_)) failed_ = true;
  return !failed_;
}

void WavWriter::abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  discard_output(temp_path_);
}

}  // namespace host
