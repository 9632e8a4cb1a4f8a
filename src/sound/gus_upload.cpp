// The UltraSound's sample store: DRAM 0..15 silent, then every sample's bytes back to
// back from address 16, copied through a transfer buffer on the heap.
#include <algorithm>

#include "platform/dos.h"
#include "platform/heap.h"
#include "player/player_state.h"
#include "sound/gus_driver.h"
#include "sound/gus_tick.h"

namespace sound {

namespace {

constexpr uint32_t kMaxSlotLength = 65535;  // SampleInfo holds 16-bit lengths
constexpr uint32_t kShortestLoop = 3;

uint8_t* TransferBuffer = nullptr;

// Refuses a module whose samples do not fit beside the silent bytes: they would wrap
// over the ones uploaded first.
bool GusBeginUpload(uint32_t totalBytes) {
  if (kGusSilentBytes + totalBytes > kGusDramBytes) return false;
  for (uint32_t a = 0; a < kGusSilentBytes; ++a) GusPoke(a, 0);
  DramNext = kGusSilentBytes;
  if (pc::heap_max_avail() < kGusTransferBytes) return false;
  TransferBuffer = static_cast<uint8_t*>(pc::heap_get_mem(kGusTransferBytes));
  return true;
}

// The whole sample goes up, in as many buffer loads as it takes.
bool GusStoreSample(pc::FileHandle f, const player::SampleHeader& h, player::SampleInfo& s) {
  const uint32_t length = h.length;
  s.dramStart = length != 0 ? DramNext : 0;
  for (uint32_t done = 0; done < length;) {
    const auto block = static_cast<uint16_t>(std::min<uint32_t>(length - done, kGusTransferBytes));
    pc::read_or_fail(f, TransferBuffer, block);
    GusUpload(TransferBuffer, DramNext, block);
    DramNext += block;
    done += block;
  }
  // A loop is cut at the end of the data, as for the software mixer.
  const uint32_t loopStart = std::min(h.loopStart, length);
  const uint32_t loopEnd = std::min(h.loopStart + h.loopLength, length);
  s.length = static_cast<uint16_t>(std::min(length, kMaxSlotLength));
  s.loopStart = static_cast<uint16_t>(std::min(loopStart, kMaxSlotLength));
  s.loopLength = static_cast<uint16_t>(std::min(loopEnd - loopStart, kMaxSlotLength));
  s.sampleData = player::kSilence;  // nothing stays in main memory
  if (h.loopLength < kShortestLoop || loopEnd - loopStart < kShortestLoop) {
    s.looped = 0;
    s.dramLoopStart = s.dramStart;
    s.dramEnd = length != 0 ? s.dramStart + length - 1 : s.dramStart;
  } else {
    s.looped = 1;
    s.dramLoopStart = s.dramStart + loopStart;
    s.dramEnd = s.dramStart + loopEnd - 1;
  }
  return true;
}

void GusEndUpload() {
  pc::heap_free_mem(TransferBuffer, kGusTransferBytes);
  TransferBuffer = nullptr;
}

}  // namespace

const player::SampleStore kGusSampleStore = {
    .begin = &GusBeginUpload,
    .store = &GusStoreSample,
    .end = &GusEndUpload,
};

}  // namespace sound
