// The header of a MOD file read in one place: where the tag, the sample records, the
// song length and the order table lie in either layout, what they say, and how large
// a file they promise. The loader and every tool that looks at a file first use it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "player/player_state.h"

namespace player {

// The layout the loader takes a file for, decided by its tag alone.
enum class ModLayout : uint8_t {
  kThirtyOneSamples,  // "M.K." or "FLT4"
  kFifteenSamples,    // any other four bytes: the old layout, which has no tag
  kMoreChannels,      // "6CHN", "8CHN" or "FLT8": refused
};

inline constexpr uint32_t kModTagAt = 1080;
inline constexpr uint32_t kModTagBytes = 4;
// The loader reads the tag first, so a file shorter than this is always cut short.
inline constexpr uint32_t kModHeadBytes = kModTagAt + kModTagBytes;
inline constexpr uint32_t kModTitleBytes = 20;
inline constexpr uint32_t kModSampleNameBytes = 22;
inline constexpr uint32_t kModSampleRecordBytes = 30;
// Every order entry naming pattern 255 and every sample record 65535 words.
inline constexpr uint64_t kModLargestFileBytes =
    kModHeadBytes + uint64_t{kPatternSlots} * kPatternBytes + kSampleSlots * (65535 * uint64_t{2});

// The tags of the 31-sample layout.
inline constexpr std::string_view kModThirtyOneSampleTags[] = {"M.K.", "FLT4"};

// The layout of a tag (exact, case-sensitive bytes).
ModLayout mod_layout_of(std::string_view tag);
// 31, 15, or 0 for a module with more channels.
int mod_sample_count(ModLayout layout);

// One sample record, its lengths in bytes as the layout counts them (loop start and
// loop length are words in the 31-sample layout, bytes in the 15-sample one).
struct ModSampleRecord {
  std::string_view name;  // the 22 bytes as stored
  uint32_t length;        // stored words × 2
  uint8_t finetune;       // the byte as stored
  uint8_t volume;         // the byte as stored (it may exceed 64)
  uint32_t loopStart;
  uint32_t loopLength;
};

// A view of the first bytes of a MOD file (the whole file, or as much as was read).
// A field the bytes do not reach reads as empty. The view holds no copy: the bytes
// must outlive it.
class ModHeader {
 public:
  // The layout follows the tag; a file too short to hold one reads as 15 samples.
  explicit ModHeader(std::span<const uint8_t> bytes);
  explicit ModHeader(std::span<const char> bytes);
  // The same bytes read in another layout (to ask whether they make sense as one).
  ModHeader as(ModLayout layout) const;

  ModLayout layout() const { return layout_; }
  int sample_count() const { return mod_sample_count(layout_); }

  // The four bytes where a tag stands; empty when the file ends before them.
  std::string_view tag() const;
  // "M.K.", "FLT4", "6CHN", "8CHN" or "FLT8".
  bool tag_known() const;
  // Four printable ASCII characters, as tags are; pattern data of the 15-sample layout
  // (whose first byte of a cell keeps its top three bits clear) seldom is.
  bool tag_is_text() const;

  // Where the fields lie in this layout.
  static constexpr uint32_t sample_record_at(int index) {
    return kModTitleBytes + kModSampleRecordBytes * static_cast<uint32_t>(index);
  }
  uint32_t song_length_at() const { return sample_record_at(sample_count()); }
  uint32_t restart_at() const { return song_length_at() + 1; }
  uint32_t orders_at() const { return song_length_at() + 2; }
  // The first pattern: after the order table, and after the tag when there is one.
  uint32_t patterns_at() const;

  std::string_view title() const;  // the 20 bytes as stored, fewer when cut short
  std::optional<ModSampleRecord> sample(int index) const;
  std::optional<uint8_t> song_length() const;
  std::optional<std::span<const uint8_t>> orders() const;  // all 128 entries
  // The highest of all 128 order entries (not only those the song plays): the loader
  // reads patterns 0 up to it.
  std::optional<uint8_t> max_pattern() const;
  // The bytes every sample record names (empty when the bytes end inside the records).
  std::optional<uint64_t> sample_bytes() const;
  // Where the sample data begins: after the last pattern. Empty when the bytes end
  // before the order table.
  std::optional<uint64_t> samples_at() const;
  // The size the header promises: up to the end of the last sample's data. Empty when
  // the bytes end before the order table.
  std::optional<uint64_t> expected_size() const;

 private:
  ModHeader(std::span<const uint8_t> bytes, ModLayout layout) : bytes_(bytes), layout_(layout) {}
  bool holds(uint64_t at, uint64_t count) const { return at + count <= bytes_.size(); }

  std::span<const uint8_t> bytes_;
  ModLayout layout_;
};

}  // namespace player
