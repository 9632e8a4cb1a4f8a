// Writes the fuzz seed modules: small modules of both layouts that use every effect,
// looped and one-shot samples, jumps and loops. Usage: mod_seeds FOLDER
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
    Write(folder, "effects" + (signature.empty() ? std::string("15") : signature) + ".mod", m);
  }
  // Tone portamento onto a looped sample, offsets past the end, a jump back.
  modtest::ModuleBuilder m = WithSamples("M.K.");
  m.SetCell(0, 0, 0, {1, 428, 0, 0});
  m.SetCell(0, 1, 0, {2, 214, 0x3, 0x10});
  m.SetCell(0, 2, 1, {3, 428, 0x9, 0xFF});
  m.SetCell(0, 3, 2, {4, 856, 0xC, 0x7F});
  m.SetCell(0, 4, 3, {0, 0, 0xB, 0x00});
  Write(folder, "porta.mod", m);
  return 0;
}
