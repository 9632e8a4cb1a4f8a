// Loads a MOD file: the header through its view, then the patterns and the samples.
#include "player/mod_loader.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/runtime.h"
#include "player/mod_header.h"
#include "player/period_table.h"
#include "player/player_state.h"

namespace player {

namespace {

constexpr uint8_t kMaxVolume = 64;

SampleHeader ReadSampleHeader(const ModSampleRecord& r) {
  SampleHeader s;
  s.length = r.length;
  s.finetune = r.finetune & 0x0F;  // the high nibble of the finetune byte has no meaning
  s.volume = std::min(r.volume, kMaxVolume);
  s.loopStart = r.loopStart;
  s.loopLength = r.loopLength;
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

  // The head of the file, each read landing at its own offset, so that the header's
  // view reads the fields where the file has them.
  uint8_t head[kModHeadBytes] = {};
  pc::seek_or_fail(f, kModTagAt);
  pc::read_or_fail(f, head + kModTagAt, kModTagBytes);
  const ModHeader header(head);  // its layout follows the tag
  const int sampleCount = header.sample_count();
  if (sampleCount == 0) return false;
  m.SampleCount = static_cast<uint16_t>(sampleCount);

  pc::seek_or_fail(f, 0);
  pc::read_or_fail(f, head, kModTitleBytes);
  pc::read_or_fail(f, head + ModHeader::sample_record_at(0), sampleCount * kModSampleRecordBytes);
  SampleHeader sampleHeaders[kSampleSlots];
  for (int i = 0; i < sampleCount; ++i) sampleHeaders[i] = ReadSampleHeader(*header.sample(i));

  pc::read_or_fail(f, head + header.song_length_at(), 1);
  const uint8_t songLength = *header.song_length();
  if (songLength == 0) return false;
  // The order table has 128 entries; a longer song plays those.
  m.SongLength = std::min<uint8_t>(songLength, kOrderEntries);
  pc::read_or_fail(f, head + header.restart_at(), 1);  // the restart position, not used
  pc::read_or_fail(f, head + header.orders_at(), kOrderEntries);
  std::copy_n(header.orders()->begin(), kOrderEntries, m.OrderTable);
  if (header.layout() == ModLayout::kThirtyOneSamples) {
    pc::read_or_fail(f, head + kModTagAt, kModTagBytes);  // the tag once more
  }

  m.MaxPattern = *header.max_pattern();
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
