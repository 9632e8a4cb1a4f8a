// Fuzzes the font image loader: the run-length decoder on its own (whole and fed in
// two pieces, which must agree), then FONT.PCX through the program's file services.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/demo_reset.h"
#include "effects/pcx_decoder.h"
#include "effects/pcx_title.h"
#include "fuzz_machine.h"
#include "vga/vga_services.h"

namespace {

void CheckDecoder(const uint8_t* data, size_t size) {
  const auto size32 = static_cast<uint32_t>(size);
  auto whole = std::make_unique<uint8_t[]>(effects::kFontImageSize);
  auto pieces = std::make_unique<uint8_t[]>(effects::kFontImageSize);
  effects::PcxDecoder one;
  effects::DecodePcxBytes(one, data, size32, whole.get());
  const uint32_t split = size32 == 0 ? 0 : data[0] % (size32 + 1);
  effects::PcxDecoder two;
  effects::DecodePcxBytes(two, data, split, pieces.get());
  effects::DecodePcxBytes(two, data + split, size32 - split, pieces.get());
  if (one.written > effects::kFontImageSize || one.written != two.written ||
      one.overflowed != two.overflowed ||
      std::memcmp(whole.get(), pieces.get(), one.written) != 0) {
    std::abort();
  }
}

void CheckLoader(const uint8_t* data, size_t size) {
  fuzzing::WriteFile("FONT.PCX", data, size);
  driver::ResetDemo();
  try {
    effects::LoadFontImage();
    vga::FreeScreenBuffer(effects::title.FontImage);
  } catch (const pc::ProgramEnd&) {
    // A file too short for its palette ends the program with a read error, its file
    // still open and FontImage still taken: start a fresh machine.
    fuzzing::PowerOn();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDecoder(data, size);
  CheckLoader(data, size);
  return 0;
}
