// The first look at a file: the module header's view, and whether its fields make sense.
#include "irvplay/module_check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "player/mod_header.h"

namespace irvplay {

namespace {

using player::ModHeader;
using player::ModLayout;

constexpr uint8_t kMaxVolume = 64;
constexpr uint8_t kMaxFinetune = 15;
constexpr uint8_t kMaxSongLength = 128;

// Whether the header's fields hold what a module's would, in the header's layout (a
// file without a tag, or with one the player does not know, has to look like one).
// Sample names hold all sorts of bytes in old modules, so only the title, the
// volumes, the finetunes, the song length and the order table are asked. Order
// entries beyond the end of the file count as 0.
bool looks_like_module(const std::vector<char>& b, ModLayout layout) {
  std::array<char, player::kModHeadBytes> head{};
  std::memcpy(head.data(), b.data(), std::min(b.size(), head.size()));
  const ModHeader h = ModHeader(head).as(layout);
  if (b.size() < h.orders_at()) return false;
  for (const char c : h.title()) {
    const auto u = static_cast<uint8_t>(c);
    if ((u != 0 && u < 0x20) || u == 0x7F) return false;
  }
  for (int s = 0; s < h.sample_count(); ++s) {
    const player::ModSampleRecord r = *h.sample(s);
    if (r.finetune > kMaxFinetune || r.volume > kMaxVolume) return false;
  }
  if (*h.song_length() > kMaxSongLength) return false;
  const auto orders = *h.orders();
  return std::all_of(orders.begin(), orders.end(),
                     [](uint8_t entry) { return entry < player::kOrderEntries; });
}

}  // namespace

ModuleCheck check_module(const std::vector<char>& b) {
  ModuleCheck check;
  if (b.empty()) {
    check.kind = FileKind::kEmpty;
    return check;
  }
  const ModHeader file(b);
  check.signature = file.tag();
  switch (file.layout()) {
    case ModLayout::kThirtyOneSamples:
      break;
    case ModLayout::kMoreChannels:
      check.kind = FileKind::kMoreChannels;
      return check;
    case ModLayout::kFifteenSamples:
      if (file.tag_is_text() && !file.tag_known() &&
          looks_like_module(b, ModLayout::kThirtyOneSamples)) {
        check.unknown_tag = file.tag();
      }
      check.signature.clear();
      if (!looks_like_module(b, ModLayout::kFifteenSamples)) return check;  // not a module
      break;
  }
  check.kind = *file.song_length() == 0 ? FileKind::kNoOrders : FileKind::kModule;
  const auto samples_at = file.samples_at();
  if (!samples_at || b.size() < *samples_at) return check;
  check.promised_bytes = *file.expected_size();
  return check;
}

}  // namespace irvplay
