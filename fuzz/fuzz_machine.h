// A virtual PC whose current directory is a private temporary folder (removed at exit),
// for fuzz targets that feed their input to the program as a data file. Set TMPDIR to
// a memory-backed folder to keep the file writes cheap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/pc.h"

namespace fuzzing {

inline const std::string& DataFolder() {
  // Made once and never destroyed, so the clean-up at exit can still read it.
  static const std::string* const folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "irv_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(DataFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Powers the machine on with the data folder as its current directory, and the
// wavetable card at gus_port when one is given.
inline void PowerOn(std::optional<uint16_t> gus_port = std::nullopt) {
  pc::MachineConfig config;
  config.data_dir = DataFolder();
  config.sb_port.reset();
  config.dac_port.reset();
  config.gus_port = gus_port;
  pc::machine().reset(config);
}

// Writes `data` as the file `name` in the data folder; powers the machine on the first
// time. Powering on for every input would cost most of the run, so the targets keep
// one machine and power it on again only after the program has ended.
inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
  static const bool powered = (PowerOn(), true);
  (void)powered;
  std::ofstream out(std::filesystem::path(DataFolder()) / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzing
