// The one WAV writer of the hosts: 16-bit stereo (the speakers) and 8-bit mono (a
// sound device's levels), byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
  fs::remove(path);

  host::WavWriter nowhere;
  EXPECT_FALSE(nowhere.open((path / "no" / "such.wav").string(), 48000, 2, SampleWidth::k16Bit));
  EXPECT_FALSE(nowhere.is_open());
}

}  // namespace
