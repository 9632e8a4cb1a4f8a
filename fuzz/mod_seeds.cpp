// Writes the fuzz seed modules: small modules of both layouts that use every effect,
// looped and one-shot samples, jumps and loops; and songs of full size (a few hundred
// KB, dozens of patterns, samples up to the longest a module can hold).
// Usage: mod_seeds FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/module_builder.h"

namespace {

void Write(const std::filesystem::path& folder, const std::string& name,
           const modtest::ModuleBuilder& m) {
  const std::vector<uint8_t> bytes = m.Bytes();
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

modtest::ModuleBuilder WithSamples(const std::string& signature) {
  modtest::ModuleBuilder m(signature);
  m.AddRampSample(1, 600);
  m.AddRampSample(2, 300).loopStart = signature.empty() ? 40 : 20;
  m.sample(2).loopLength = 50;
  m.sample(2).finetune = 7;
  m.AddRampSample(3, 64).finetune = 8;
  m.sample(4).volume = 30;  // empty
  return m;
}

// A fixed pseudo-random sequence, so the seeds are the same on every build.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next(uint32_t range) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % range;
  }

 private:
  uint32_t state_;
};

// The periods of three octaves at finetune 0.
constexpr uint16_t kNotePeriods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// A song as a tracker would leave it: every sample used, a few of them looped, notes on
// most rows, effects on some, speed changes now and then, and orders that come back
// to earlier patterns.
modtest::ModuleBuilder FullSong(const std::string& signature, int patterns, int orders,
                                uint32_t longest_sample_bytes, uint32_t seed) {
  Lcg rng(seed);
  modtest::ModuleBuilder m(signature);
  const int samples = m.SampleCount();
  for (int n = 1; n <= samples; ++n) {
    const uint32_t bytes = 2 * (256 + rng.Next(longest_sample_bytes / 2 - 256));
    modtest::Sample& s = m.sample(n);
    s.lengthWords = static_cast<uint16_t>(bytes / 2);
    s.data.resize(bytes);
    const uint32_t wave = 8 + rng.Next(120);
    for (uint32_t i = 0; i < bytes; ++i) {
      const int ramp = static_cast<int>(i % wave * 255 / wave) - 128;
      s.data[i] =
          static_cast<int8_t>(n % 2 == 0 ? ramp : ramp / 2 + static_cast<int>(rng.Next(64)) - 32);
    }
    s.finetune = static_cast<uint8_t>(rng.Next(16));
    s.volume = static_cast<uint8_t>(rng.Next(65));
    if (n % 3 == 0) {
      const uint32_t loop_start = rng.Next(bytes / 2) & ~1u;
      const uint32_t loop_bytes = bytes - loop_start;
      // Loops are kept in words by 31-sample modules, in bytes by 15-sample ones.
      const uint32_t unit = signature.empty() ? 1 : 2;
      s.loopStart = static_cast<uint16_t>(loop_start / unit);
      s.loopLength = static_cast<uint16_t>(loop_bytes / unit);
    }
  }
  for (int p = 0; p < patterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        modtest::Cell cell;
        if (rng.Next(10) < 6) {
          cell.sample = 1 + static_cast<int>(rng.Next(samples));
          cell.period = kNotePeriods[rng.Next(36)];
        }
        if (rng.Next(3) == 0) {
          cell.effect = static_cast<uint8_t>(rng.Next(16));
          cell.param = static_cast<uint8_t>(rng.Next(256));
          // Jumps and breaks are rare, as in a song; speeds stay playable.
          if ((cell.effect == 0xB || cell.effect == 0xD) && rng.Next(8) != 0) cell.effect = 0xA;
          if (cell.effect == 0xF)
            cell.param = static_cast<uint8_t>(rng.Next(2) ? 2 + rng.Next(8) : 32 + rng.Next(224));
        }
        m.SetCell(p, row, ch, cell);
      }
    }
  }
  m.songLength = static_cast<uint8_t>(orders);
  for (int i = 0; i < orders; ++i) m.orders[i] = static_cast<uint8_t>(i * 7 % patterns);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mod_seeds FOLDER\n");
    return 64;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const uint16_t periods[] = {856, 428, 214, 113, 907, 0};
  // Every effect and extended effect, one per row, over the channels.
  for (const std::string signature : {"M.K.", "FLT4", ""}) {
    modtest::ModuleBuilder m = WithSamples(signature);
    m.songLength = 3;
    m.orders[0] = 0;
    m.orders[1] = 1;
    m.orders[2] = 0;
    for (int row = 0; row < 64; ++row) {
      const int effect = row % 16;
      uint8_t param = static_cast<uint8_t>(row * 37);
      if (effect == 0xE) param = static_cast<uint8_t>((row % 16) << 4 | (row % 5));
      if (effect == 0xF) param = row < 32 ? 3 : 140;
      if (effect == 0xB) param = 1;
      m.SetCell(row / 32, row % 32 * 2, row % 4,
                {1 + row % 4, periods[row % 6], static_cast<uint8_t>(effect), param});
    }
    m.SetCell(1, 10, 0, {0, 0, 0xE, 0x60});
    m.SetCell(1, 12, 1, {0, 0, 0xE, 0x62});
    m.SetCell(1, 20, 2, {2, 214, 0x3, 0x08});
    m.SetCell(1, 21, 3, {0, 0, 0xE, 0xE3});
    m.SetCell(1, 30, 0, {0, 0, 0xD, 0x1F});
    const std::string layout = signature == "M.K." ? "mk" : signature == "FLT4" ? "flt4" : "15";
    Write(folder, "effects_" + layout + ".mod", m);
  }
  // Tone portamento onto a looped sample, offsets past the end, a jump back.
  modtest::ModuleBuilder m = WithSamples("M.K.");
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 1, 0, {2, 214, 0x3, 0x10});
  m.SetCell(0, 2, 1, {3, 428, 0x9, 0xFF});
  m.SetCell(0, 3, 2, {4, 856, 0xC, 0x7F});
  m.SetCell(0, 4, 3, {0, 0, 0xB, 0x00});
  Write(folder, "porta.mod", m);
  // Full-size songs: both layouts, and samples of the longest length (128 KB).
  Write(folder, "full_song31.mod", FullSong("M.K.", 32, 64, 24'000, 1));
  Write(folder, "full_song15.mod", FullSong("", 24, 48, 30'000, 2));
  Write(folder, "full_songflt4.mod", FullSong("FLT4", 40, 100, 16'000, 3));
  modtest::ModuleBuilder longest = FullSong("M.K.", 12, 20, 2'000, 4);
  for (const int n : {1, 2}) {
    longest.sample(n).lengthWords = 0xFFFF;
    longest.sample(n).data.resize(2 * 0xFFFF, 20);
  }
  longest.sample(2).loopStart = 0x8000;
  longest.sample(2).loopLength = 0x7FFF;
  Write(folder, "longest_samples.mod", longest);
  return 0;
}
