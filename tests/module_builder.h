// Builds MOD files in memory for the player's tests and the fuzz seeds, and writes
// them into a private temporary folder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace modtest {

struct Sample {
  uint16_t lengthWords = 0;
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loopStart = 0;    // as stored: words (31 samples) or bytes (15 samples)
  uint16_t loopLength = 0;   // as stored
  std::vector<int8_t> data;  // written as is; padded with zeros to lengthWords * 2
};

struct Cell {
  int sample = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

class ModuleBuilder {
 public:
  // "M.K.", "FLT4", ... ; an empty signature makes a 15-sample module.
  explicit ModuleBuilder(std::string signature = "M.K.") : signature_(std::move(signature)) {
    samples_.resize(SampleCount());
  }

  int SampleCount() const { return signature_.empty() ? 15 : 31; }
  uint8_t songLength = 1;
  std::array<uint8_t, 128> orders{};

  Sample& sample(int number) { return samples_.at(number - 1); }  // 1-based like a cell

  void SetCell(int pattern, int row, int ch, const Cell& cell) {
    Grow(pattern);
    uint8_t* b = &patterns_[pattern][row * 16 + ch * 4];
    b[0] = static_cast<uint8_t>((cell.sample & 0x10) | ((cell.period >> 8) & 0x0F));
    b[1] = static_cast<uint8_t>(cell.period & 0xFF);
    b[2] = static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F));
    b[3] = cell.param;
  }

  // A plain sample of `bytes` bytes (ramp values), full volume, no loop.
  Sample& AddRampSample(int number, int bytes) {
    Sample& s = sample(number);
    s.lengthWords = static_cast<uint16_t>(bytes / 2);
    s.data.resize(bytes);
    for (int i = 0; i < bytes; ++i) s.data[i] = static_cast<int8_t>(i & 0x7F);
    return s;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(20, 'T');
    for (const Sample& s : samples_) {
      const size_t at = out.size();
      out.resize(at + 30, 0);
      out[at + 22] = static_cast<uint8_t>(s.lengthWords >> 8);
      out[at + 23] = static_cast<uint8_t>(s.lengthWords);
      out[at + 24] = s.finetune;
      out[at + 25] = s.volume;
      out[at + 26] = static_cast<uint8_t>(s.loopStart >> 8);
      out[at + 27] = static_cast<uint8_t>(s.loopStart);
      out[at + 28] = static_cast<uint8_t>(s.loopLength >> 8);
      out[at + 29] = static_cast<uint8_t>(s.loopLength);
    }
    out.push_back(songLength);
    out.push_back(127);  // restart byte, not used
    out.insert(out.end(), orders.begin(), orders.end());
    out.insert(out.end(), signature_.begin(), signature_.end());
    int maxPattern = 0;
    for (uint8_t o : orders) maxPattern = std::max<int>(maxPattern, o);
    for (int p = 0; p <= maxPattern; ++p) {
      if (p < static_cast<int>(patterns_.size())) {
        out.insert(out.end(), patterns_[p].begin(), patterns_[p].end());
      } else {
        out.resize(out.size() + 1024, 0);
      }
    }
    for (const Sample& s : samples_) {
      std::vector<int8_t> data = s.data;
      data.resize(s.lengthWords * 2u, 0);
      out.insert(out.end(), data.begin(), data.end());
    }
    return out;
  }

 private:
  void Grow(int pattern) {
    if (pattern >= static_cast<int>(patterns_.size())) patterns_.resize(pattern + 1);
  }
  std::string signature_;
  std::vector<Sample> samples_;
  std::vector<std::array<uint8_t, 1024>> patterns_;
};

inline const std::filesystem::path& TempFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "irv_player_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(TempFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// `orders` orders of one 64-row pattern: a constant looped sample struck at row 0 of
// order 0, nothing else.
inline ModuleBuilder ConstantSong(int orders = 1) {
  ModuleBuilder m;
  m.songLength = static_cast<uint8_t>(orders);
  m.sample(1).lengthWords = 500;
  m.sample(1).data.assign(1000, 0x40);
  m.sample(1).loopStart = 0;
  m.sample(1).loopLength = 500;
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  return m;
}

}  // namespace modtest
