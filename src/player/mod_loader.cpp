#include "player/mod_loader.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/runtime.h"
#include "player/period_table.h"
#include "player/player_state.h"

namespace player {

namespace {

constexpr uint32_t kSignatureOffset = 1080;
constexpr uint32_t kTitleBytes = 20;
constexpr uint32_t kSampleHeaderBytes = 30;
constexpr uint32_t kMaxSampleBytes = 65535;  // a sample position has 16 bits
constexpr uint8_t kMaxVolume = 64;

uint16_t BigEndianWord(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// 31 for "M.K." and "FLT4", 0 for the modules with more channels, else 15.
uint16_t SampleCountOf(const uint8_t signature[4]) {
  const auto is = [&](const char* text) { return std::memcmp(signature, text, 4) == 0; };
  if (is("M.K.") || is("FLT4")) return 31;
  if (is("6CHN") || is("8CHN") || is("FLT8")) return 0;
  return 15;
}

SampleHeader ReadSampleHeader(const uint8_t* h, bool loopInWords) {
  SampleHeader s;
  s.length = BigEndianWord(h + 22) * 2u;
  s.finetune = h[24] & 0x0F;  // the high nibble of the finetune byte has no meaning
  s.volume = std::min(h[25], kMaxVolume);
  const uint32_t loopScale = loopInWords ? 2 : 1;
  s.loopStart = BigEndianWord(h + 26) * loopScale;
  s.loopLength = BigEndianWord(h + 28) * loopScale;
  return s;
}

bool HeapBegin(uint32_t) {
  return true;
}

void HeapEnd() {}

// Reads one sample's bytes into a heap block. False when the heap cannot hold them.
bool HeapStore(pc::FileHandle f, const SampleHeader& h, SampleInfo& s) {
  // Bytes beyond 65535 cannot be reached by the play position: they are skipped.
  const uint32_t kept = std::min(h.length, kMaxSampleBytes);
  if (kept > pc::heap_max_avail()) return false;
  if (kept != 0) {
    auto* data = static_cast<int8_t*>(pc::heap_get_mem(kept));
    pc::read_or_fail(f, data, kept);
    s.sampleData = data;
    s.length = static_cast<uint16_t>(kept);
    s.dataLength = static_cast<uint16_t>(kept);
    if (h.length > kept) pc::seek_or_fail(f, pc::dos_file_position(f) + (h.length - kept));
  } else {
    s.sampleData = kSilence;
    s.length = 1;
    s.dataLength = 0;
  }
  // A loop is cut at the end of the data; one that starts past the data is dropped.
  const uint32_t loopStart = std::min(h.loopStart, kept);
  const uint32_t loopEnd = std::min(h.loopStart + h.loopLength, kept);
  s.loopStart = static_cast<uint16_t>(loopStart);
  s.loopLength = static_cast<uint16_t>(loopEnd - loopStart);
  if (h.loopLength < 3 || s.loopLength < 3) {
    s.looped = 0;
  } else {
    s.looped = 1;
    s.length = static_cast<uint16_t>(loopEnd);  // playback ends, and loops, at the loop end
  }
  return true;
}

void ConvertPattern(PatternCell* cells) {
  auto* bytes = reinterpret_cast<uint8_t*>(cells);
  for (uint32_t i = 0; i < kPatternBytes; i += 4) {
    const uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    const uint16_t period = static_cast<uint16_t>(((b0 & 0x0F) << 8) | b1);
    PatternCell& cell = cells[i / 4];
    cell.sample = static_cast<uint8_t>((b0 & 0x10) | (b2 >> 4));
    cell.note = NoteFromPeriod(period);
    cell.effect = b2 & 0x0F;
    // cell.param: byte 3 stays as read
  }
}

const SampleStore* Store = &kHeapSampleStore;

}  // namespace

const SampleStore kHeapSampleStore = {.begin = &HeapBegin, .store = &HeapStore, .end = &HeapEnd};

void UseSampleStore(const SampleStore& store) {
  Store = &store;
}

bool LoadModule(const std::string& name) {
  PlayerState& m = state;
  const pc::FileHandle f = pc::dos_open(name);
  if (f == pc::kNoFile) return false;

  uint8_t signature[4];
  pc::seek_or_fail(f, kSignatureOffset);
  pc::read_or_fail(f, signature, sizeof signature);
  const uint16_t sampleCount = SampleCountOf(signature);
  if (sampleCount == 0) return false;
  m.SampleCount = sampleCount;

  pc::seek_or_fail(f, 0);
  uint8_t title[kTitleBytes];
  pc::read_or_fail(f, title, sizeof title);

  uint8_t headers[kSampleSlots * kSampleHeaderBytes];
  pc::read_or_fail(f, headers, sampleCount * kSampleHeaderBytes);
  SampleHeader sampleHeaders[kSampleSlots];
  for (int i = 0; i < sampleCount; ++i) {
    sampleHeaders[i] = ReadSampleHeader(headers + i * kSampleHeaderBytes, sampleCount == 31);
  }

  uint8_t songLength = 0;
  pc::read_or_fail(f, &songLength, 1);
  if (songLength == 0) return false;
  // The order table has 128 entries; a longer song plays those.
  m.SongLength = std::min<uint8_t>(songLength, kOrderEntries);
  uint8_t restart = 0;
  pc::read_or_fail(f, &restart, 1);
  pc::read_or_fail(f, m.OrderTable, kOrderEntries);
  if (sampleCount == 31) pc::read_or_fail(f, signature, sizeof signature);

  m.MaxPattern = *std::max_element(m.OrderTable, m.OrderTable + kOrderEntries);
  for (int p = 0; p <= m.MaxPattern; ++p) {
    if (pc::heap_max_avail() < kPatternBytes) return false;
    auto* block = static_cast<PatternCell*>(pc::heap_get_mem(kPatternBytes));
    m.Patterns[p] = block;
    pc::read_or_fail(f, block, kPatternBytes);
  }

  uint32_t sampleBytes = 0;
  for (int i = 0; i < sampleCount; ++i) sampleBytes += sampleHeaders[i].length;
  const SampleStore& store = *Store;
  if (!store.begin(sampleBytes)) return false;
  for (int i = 0; i < sampleCount; ++i) {
    m.Samples[i].finetune = sampleHeaders[i].finetune;
    m.Samples[i].volume = sampleHeaders[i].volume;
    if (!store.store(f, sampleHeaders[i], m.Samples[i])) return false;
  }
  store.end();

  if (!pc::dos_close(f)) pc::run_error(103);

  for (int p = 0; p <= m.MaxPattern; ++p) ConvertPattern(m.Patterns[p]);
  return true;
}

}  // namespace player
