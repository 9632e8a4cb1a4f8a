// The WAV header, the samples written as they come, and the sizes filled in at close.
#include "host/capture/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "host/quoted_text.h"

namespace host {

namespace {

// Header size as laid out by header(): 12 bytes of RIFF chunk header, 24 of fmt chunk, and 8 for
// the data chunk's name and size.
constexpr uint32_t kHeaderBytes = 44;
// Chunks are word-aligned: odd data is followed by one byte, 8-bit silence.
constexpr int kPadByte = 0x80;
// open() hands this many bytes to stdio as a fully buffered stream buffer.
constexpr size_t kBufferBytes = size_t{256} << 10;

// Little-endian: low byte first; bits above 16 are dropped.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// The RIFF size counts everything after its own 8 bytes: 36 header bytes plus data and pad. For
// example, 44100 Hz stereo 16-bit gives block_align 4 and a byte rate of 176400.
std::array<uint8_t, kHeaderBytes> header(int rate_hz, int channels, SampleWidth width,
                                         uint32_t data_bytes, uint32_t pad_bytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  // Width's enum value is taken as bytes per sample, so bits per sample below is 8 times it.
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

// A stream's header: sizes unknown, "to the end".
constexpr uint32_t kStreamSize = 0xFFFFFFFFu;

}  // namespace

WavWriter::~WavWriter() {
  abandon();
}

bool WavWriter::open(const std::string& path, int rate_hz, int channels, SampleWidth width,
                     bool replace) {
  // Discards any file still open from an earlier call before its state is reset.
  abandon();
  path_ = path;
  channels_ = channels;
  width_ = width;
  rate_hz_ = rate_hz;
  bytes_ = 0;
  failed_ = false;
  error_ = out_.open("WAV file", path, replace);
  if (!error_.empty()) return false;
  buffer_.resize(kBufferBytes);
  // buffer_ is a member, so the buffer outlives every write through the stream.
  std::setvbuf(out_.file(), buffer_.data(), _IOFBF, buffer_.size());
  // A file gets its sizes at close; a stream keeps the sizes that say "to the end".
  auto h = header(rate_hz, channels, width, 0, 0);
  // A stream cannot be sought back to, so its header is final now and must say "to the end".
  if (!out_.rewindable()) {
    put32(&h[4], kStreamSize);
    put32(&h[40], kStreamSize);
  }
  // A failed header write still returns true; the error is kept, later writes are skipped, and
  // close() discards the file.
  if (!out_.write(h.data(), h.size())) fail(out_.error());
  return true;
}

// Only the first error is kept; later ones are usually its consequences.
void WavWriter::fail(std::string why) {
  if (!failed_) error_ = std::move(why);
  failed_ = true;
}

void WavWriter::write_bytes(const uint8_t* bytes, size_t count) {
  if (failed_ || !out_.is_open()) return;
  // The sizes in a file's header are 32-bit; a stream's say "to the end".
  if (out_.rewindable() && bytes_ + count > max_data_bytes_) {
    fail("cannot write WAV file " + quoted_text(path_) +
         ": a WAV file holds at most 4 GiB of sound (" + std::to_string(max_data_bytes_) +
         " bytes)");
    return;
  }
  if (!out_.write(bytes, count)) {
    fail(out_.error());
    return;
  }
  bytes_ += count;
}

void WavWriter::write(const std::vector<int16_t>& samples) {
  if (!out_.is_open() || samples.empty()) return;
  if (width_ != SampleWidth::k16Bit) {
    fail("WAV file " + quoted_text(path_) + " takes 8-bit samples");
    return;
  }
  // On a big-endian host each sample is rewritten low byte first.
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
  if (!out_.is_open() || samples.empty()) return;
  if (width_ != SampleWidth::k8Bit) {
    fail("WAV file " + quoted_text(path_) + " takes 16-bit samples");
    return;
  }
  write_bytes(samples.data(), samples.size());
}

bool WavWriter::close() {
  if (!out_.is_open()) return !failed_;
  if (failed_) {
    out_.discard();
    return false;
  }
  // Three bytes of 8-bit mono get one pad byte: data size 3, RIFF size 36+3+1 = 40.
  const auto pad_bytes = static_cast<uint32_t>(bytes_ & 1);
  const uint8_t pad = kPadByte;
  if (pad_bytes != 0 && !out_.write(&pad, 1)) fail(out_.error());
  if (!failed_ && out_.rewindable()) {
    const auto h = header(rate_hz_, channels_, width_, static_cast<uint32_t>(bytes_), pad_bytes);
    // The header goes back where the output began, which need not be offset 0. A failed seek is
    // noted first so that out_.error() has a reason.
    if (std::fseek(out_.file(), out_.start_offset(), SEEK_SET) != 0) {
      out_.note_write_error();
      fail(out_.error());
    } else if (!out_.write(h.data(), h.size())) {
      fail(out_.error());
    }
  }
  if (failed_) {
    out_.discard();
    return false;
  }
  // An error when closing still counts as failure, so the result agrees with error_.
  if (std::string error = out_.close(); !error.empty()) fail(std::move(error));
  return !failed_;
}

void WavWriter::abandon() {
  out_.discard();
}

std::string wav_length_refusal(const std::string& path, double seconds, int rate_hz, int channels,
                               SampleWidth width) {
  // Streams carry "to the end" sizes, so they have no length limit.
  if (output_target(path).kind == OutputKind::kStream) return {};
  const double bytes_per_s =
      static_cast<double>(rate_hz) * channels * static_cast<double>(static_cast<int>(width));
  if (seconds * bytes_per_s <= static_cast<double>(kMaxWavDataBytes)) return {};
  // Longest length in whole seconds, truncated toward zero.
  const auto longest_s = static_cast<uint64_t>(static_cast<double>(kMaxWavDataBytes) / bytes_per_s);
  char gigabytes[32];
  // Shown in GiB, 2^30 bytes, with one decimal.
  std::snprintf(gigabytes, sizeof gigabytes, "%.1f GiB", seconds * bytes_per_s / (1u << 30));
  return "WAV file " + quoted_text(path) + " would hold " + gigabytes +
         " of sound; a WAV file holds at most 4 GiB (" + std::to_string(longest_s) + " s here)";
}

}  // namespace host
