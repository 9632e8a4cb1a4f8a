// The one WAV writer of the hosts: 16-bit stereo (the speakers) and 8-bit mono (a
// sound device's levels), byte for byte; streams, and the 32-bit size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/capture/wav_writer.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using host::SampleWidth;

std::string le16(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string le32(uint32_t v) {
  return le16(v & 0xFFFF) + le16(v >> 16);
}

// A canonical 44-byte header followed by the data chunk's bytes.
std::string wav_file(uint32_t rate_hz, uint16_t channels, uint16_t bits, const std::string& data,
                     const std::string& pad) {
  const uint32_t block = channels * bits / 8u;
  const auto size = static_cast<uint32_t>(data.size());
  return "RIFF" + le32(36 + size + static_cast<uint32_t>(pad.size())) + "WAVEfmt " + le32(16) +
         le16(1) + le16(channels) + le32(rate_hz) + le32(rate_hz * block) + le16(block) +
         le16(bits) + "data" + le32(size) + data + pad;
}

struct WavCase {
  const char* what;
  int rate_hz;
  int channels;
  SampleWidth width;
  std::vector<std::vector<int16_t>> writes16;  // in turn, as the host hands them over
  std::vector<std::vector<uint8_t>> writes8;
  std::string expected;
};

TEST(WavWriter, WritesHeaderAndSamplesOfEitherWidth) {
  const std::string odd8 = {'\x00', '\x80', '\xFF'};
  const std::string even8 = {'\x10', '\x20', '\x30', '\x40'};
  const std::string stereo16 =
      le16(1) + le16(0xFFFF) + le16(0x1234) + le16(0x8000) + le16(0x7FFF) + le16(0);
  const std::vector<WavCase> cases = {
      {"16-bit stereo over two writes",
       48000,
       2,
       SampleWidth::k16Bit,
       {{1, -1, 0x1234, -32768}, {32767, 0}},
       {},
       wav_file(48000, 2, 16, stereo16, "")},
      {"8-bit mono, odd: padded with one byte of silence",
       15104,
       1,
       SampleWidth::k8Bit,
       {},
       {{0x00, 0x80}, {0xFF}},
       wav_file(15104, 1, 8, odd8, "\x80")},
      {"8-bit mono, even: no pad",
       22096,
       1,
       SampleWidth::k8Bit,
       {},
       {{0x10, 0x20, 0x30, 0x40}},
       wav_file(22096, 1, 8, even8, "")},
      {"no samples at all", 15104, 1, SampleWidth::k8Bit, {}, {}, wav_file(15104, 1, 8, "", "")},
  };
  const fs::path path = fs::temp_directory_path() / "irv_wav_writer_test.wav";
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    host::WavWriter wav;
    ASSERT_TRUE(wav.open(path.string(), c.rate_hz, c.channels, c.width));
    for (const auto& samples : c.writes16) wav.write(samples);
    for (const auto& samples : c.writes8) wav.write(samples);
    ASSERT_TRUE(wav.close());
    EXPECT_EQ(testutil::read_file(path), c.expected);
  }
  fs::remove(path);
}

TEST(WavWriter, FailsOnSamplesOfTheOtherWidthOrAnUnwritablePath) {
  const fs::path path = fs::temp_directory_path() / "irv_wav_writer_width.wav";
  host::WavWriter eight;
  ASSERT_TRUE(eight.open(path.string(), 15104, 1, SampleWidth::k8Bit));
  eight.write(std::vector<int16_t>{1, 2});
  EXPECT_FALSE(eight.close());

  host::WavWriter sixteen;
  ASSERT_TRUE(sixteen.open(path.string(), 48000, 2, SampleWidth::k16Bit));
  sixteen.write(std::vector<uint8_t>{1, 2, 3, 4});
  EXPECT_FALSE(sixteen.close());
  EXPECT_FALSE(fs::exists(path));

  host::WavWriter nowhere;
  EXPECT_FALSE(nowhere.open((path / "no" / "such.wav").string(), 48000, 2, SampleWidth::k16Bit));
  EXPECT_FALSE(nowhere.is_open());
  EXPECT_NE(nowhere.error().find("such.wav"), std::string::npos) << nowhere.error();
}

// A stream (here a FIFO another program reads) cannot be gone back over: its header says
// "to the end" (sizes 0xFFFFFFFF), the samples follow at once, and no size limit applies.
TEST(WavWriter, AStreamGetsTheStreamingHeader) {
  const fs::path fifo =
      fs::path(testing::TempDir()) / ("irv_wav_fifo_" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  testutil::FifoReader reader(fifo);
  host::WavWriter wav;
  EXPECT_TRUE(wav.open(fifo.string(), 48000, 2, SampleWidth::k16Bit));
  wav.limit_data_bytes(4);
  wav.write(std::vector<int16_t>{1, -1, 0x1234, -32768});
  EXPECT_TRUE(wav.close()) << wav.error();
  const std::string read = reader.take();
  std::string expected =
      wav_file(48000, 2, 16, le16(1) + le16(0xFFFF) + le16(0x1234) + le16(0x8000), "");
  expected.replace(4, 4, le32(0xFFFFFFFF));
  expected.replace(40, 4, le32(0xFFFFFFFF));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  fs::remove(fifo);
}

// A file's sizes are 32-bit: sound up to the limit is written, a byte more fails at that
// write and leaves neither the file nor a temporary one, and the file that was there
// stays. The limit is made small here; the format's own is 4 GiB.
TEST(WavWriter, AFilePastItsSizeLimitFailsAndLeavesNothing) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("irv_wav_limit_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "big.wav";
  const struct {
    size_t bytes;
    bool written;
  } cases[] = {{100, true}, {101, false}, {4096, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::ofstream(path, std::ios::binary) << "old";
    host::WavWriter wav;
    ASSERT_TRUE(wav.open(path.string(), 15104, 1, SampleWidth::k8Bit, true));
    wav.limit_data_bytes(100);
    wav.write(std::vector<uint8_t>(c.bytes / 2, 0x80));
    wav.write(std::vector<uint8_t>(c.bytes - c.bytes / 2, 0x80));
    EXPECT_EQ(wav.failed(), !c.written);
    EXPECT_EQ(wav.close(), c.written);
    if (c.written) {
      EXPECT_EQ(fs::file_size(path), 44 + c.bytes);
    } else {
      EXPECT_NE(wav.error().find("4 GiB"), std::string::npos) << wav.error();
      EXPECT_EQ(testutil::read_file(path), "old");
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);
  }
  EXPECT_EQ(host::kMaxWavDataBytes, 0xFFFFFFFFull - 37);
  fs::remove_all(dir);
}

// A render whose length is known is refused at start when its sound would not fit in a
// WAV file; a stream takes any length.
TEST(WavWriter, LengthsPastTheLimitAreRefusedAtStart) {
  const struct {
    const char* path;
    double seconds;
    int rate_hz, channels;
    SampleWidth width;
    bool refused;
  } cases[] = {
      {"x.wav", 22369, 48000, 2, SampleWidth::k16Bit, false},
      {"x.wav", 22370, 48000, 2, SampleWidth::k16Bit, true},
      {"x.wav", 24347, 44100, 2, SampleWidth::k16Bit, false},
      {"x.wav", 24348, 44100, 2, SampleWidth::k16Bit, true},
      {"x.wav", 86400, 15000, 1, SampleWidth::k8Bit, false},
      {"x.wav", 86400, 65535, 1, SampleWidth::k8Bit, true},
      {"/dev/null", 86400, 48000, 2, SampleWidth::k16Bit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.seconds));
    const std::string refusal =
        host::wav_length_refusal(c.path, c.seconds, c.rate_hz, c.channels, c.width);
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    if (c.refused) {
      EXPECT_NE(refusal.find("4 GiB"), std::string::npos) << refusal;
    }
  }
}

}  // namespace
