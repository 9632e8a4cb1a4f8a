// Reads the fields of a MOD header out of the file's first bytes.
#include "player/mod_header.h"

#include <algorithm>

namespace player {

namespace {

constexpr std::string_view kMoreChannelTags[] = {"6CHN", "8CHN", "FLT8"};

// Offsets inside a sample record.
constexpr uint32_t kLengthAt = 22;
constexpr uint32_t kFinetuneAt = 24;
constexpr uint32_t kVolumeAt = 25;
constexpr uint32_t kLoopStartAt = 26;
constexpr uint32_t kLoopLengthAt = 28;

bool one_of(std::string_view tag, std::span<const std::string_view> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

uint32_t big_endian_word(const uint8_t* p) {
  return static_cast<uint32_t>((p[0] << 8) | p[1]);
}

std::string_view text_at(std::span<const uint8_t> bytes, size_t at, size_t count) {
  if (at >= bytes.size()) return {};
  return {reinterpret_cast<const char*>(bytes.data() + at), std::min(count, bytes.size() - at)};
}

}  // namespace

ModLayout mod_layout_of(std::string_view tag) {
  if (one_of(tag, kModThirtyOneSampleTags)) return ModLayout::kThirtyOneSamples;
  if (one_of(tag, kMoreChannelTags)) return ModLayout::kMoreChannels;
  return ModLayout::kFifteenSamples;
}

int mod_sample_count(ModLayout layout) {
  switch (layout) {
    case ModLayout::kThirtyOneSamples:
      return 31;
    case ModLayout::kFifteenSamples:
      return 15;
    case ModLayout::kMoreChannels:
      return 0;
  }
  return 0;
}

ModHeader::ModHeader(std::span<const uint8_t> bytes)
    : bytes_(bytes), layout_(mod_layout_of(text_at(bytes, kModTagAt, kModTagBytes))) {
  if (tag().empty()) layout_ = ModLayout::kFifteenSamples;
}

ModHeader::ModHeader(std::span<const char> bytes)
    : ModHeader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {}

ModHeader ModHeader::as(ModLayout layout) const {
  return ModHeader(bytes_, layout);
}

std::string_view ModHeader::tag() const {
  return holds(kModTagAt, kModTagBytes) ? text_at(bytes_, kModTagAt, kModTagBytes)
                                        : std::string_view();
}

bool ModHeader::tag_known() const {
  const std::string_view t = tag();
  return one_of(t, kModThirtyOneSampleTags) || one_of(t, kMoreChannelTags);
}

bool ModHeader::tag_is_text() const {
  const std::string_view t = tag();
  return !t.empty() &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

uint32_t ModHeader::patterns_at() const {
  const uint32_t after_orders = orders_at() + kOrderEntries;
  return layout_ == ModLayout::kThirtyOneSamples ? after_orders + kModTagBytes : after_orders;
}

std::string_view ModHeader::title() const {
  return text_at(bytes_, 0, kModTitleBytes);
}

std::optional<ModSampleRecord> ModHeader::sample(int index) const {
  if (index < 0 || index >= sample_count()) return std::nullopt;
  const uint32_t at = sample_record_at(index);
  if (!holds(at, kModSampleRecordBytes)) return std::nullopt;
  const uint8_t* r = bytes_.data() + at;
  // The 15-sample layout stores its loop in bytes, the 31-sample one in words.
  const uint32_t loop_scale = layout_ == ModLayout::kThirtyOneSamples ? 2 : 1;
  return ModSampleRecord{
      .name = text_at(bytes_, at, kModSampleNameBytes),
      .length = big_endian_word(r + kLengthAt) * 2,
      .finetune = r[kFinetuneAt],
      .volume = r[kVolumeAt],
      .loopStart = big_endian_word(r + kLoopStartAt) * loop_scale,
      .loopLength = big_endian_word(r + kLoopLengthAt) * loop_scale,
  };
}

std::optional<uint8_t> ModHeader::song_length() const {
  if (sample_count() == 0 || !holds(song_length_at(), 1)) return std::nullopt;
  return bytes_[song_length_at()];
}

std::optional<std::span<const uint8_t>> ModHeader::orders() const {
  if (sample_count() == 0 || !holds(orders_at(), kOrderEntries)) return std::nullopt;
  return bytes_.subspan(orders_at(), kOrderEntries);
}

std::optional<uint8_t> ModHeader::max_pattern() const {
  const auto entries = orders();
  if (!entries) return std::nullopt;
  return *std::max_element(entries->begin(), entries->end());
}

std::optional<uint64_t> ModHeader::sample_bytes() const {
  uint64_t total = 0;
  for (int i = 0; i < sample_count(); ++i) {
    const auto record = sample(i);
    if (!record) return std::nullopt;
    total += record->length;
  }
  return total;
}

std::optional<uint64_t> ModHeader::samples_at() const {
  const auto highest = max_pattern();
  if (!highest) return std::nullopt;
  return patterns_at() + (*highest + uint64_t{1}) * kPatternBytes;
}

std::optional<uint64_t> ModHeader::expected_size() const {
  const auto data_at = samples_at();
  const auto data = sample_bytes();
  if (!data_at || !data) return std::nullopt;
  return *data_at + *data;
}

}  // namespace player
