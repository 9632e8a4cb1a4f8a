#include "irvplay/module_check.h"

#include <algorithm>

namespace irvplay {

namespace {

constexpr size_t kSignatureAt = 1080;
constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleHeaderBytes = 30;
constexpr size_t kOrderEntries = 128;
constexpr size_t kPatternBytes = 1024;
constexpr uint8_t kMaxVolume = 64;
constexpr uint8_t kMaxFinetune = 15;
constexpr uint8_t kMaxSongLength = 128;

// A 15-sample module has no signature: its headers have to look like one. Sample
// names hold all sorts of bytes in old modules, so only the title, the volumes, the
// finetunes, the song length and the order table are asked.
bool looks_like_old_module(const std::vector<char>& b) {
  const auto byte = [&](size_t i) { return i < b.size() ? static_cast<uint8_t>(b[i]) : 0; };
  const size_t orders = kTitleBytes + 15 * kSampleHeaderBytes + 2;
  if (b.size() < orders) return false;
  for (size_t i = 0; i < kTitleBytes; ++i) {
    const uint8_t c = byte(i);
    if ((c != 0 && c < 0x20) || c == 0x7F) return false;
  }
  for (size_t s = 0; s < 15; ++s) {
    const size_t h = kTitleBytes + s * kSampleHeaderBytes;
    if (byte(h + 24) > kMaxFinetune || byte(h + 25) > kMaxVolume) return false;
  }
  const uint8_t song_length = byte(orders - 2);
  if (song_length > kMaxSongLength) return false;
  for (size_t i = 0; i < kOrderEntries; ++i) {
    if (static_cast<size_t>(byte(orders + i)) >= kOrderEntries) return false;
  }
  return true;
}

}  // namespace

ModuleCheck check_module(const std::vector<char>& b) {
  ModuleCheck check;
  if (b.size() >= kSignatureAt + 4) check.signature.assign(b.data() + kSignatureAt, 4);
  const std::string& sig = check.signature;
  int samples = 0;
  if (sig == "M.K." || sig == "FLT4") {
    samples = 31;
  } else if (sig == "6CHN" || sig == "8CHN" || sig == "FLT8") {
    check.kind = FileKind::kMoreChannels;
    return check;
  } else if (looks_like_old_module(b)) {
    samples = 15;
    check.signature.clear();
  } else {
    return check;  // not a module
  }
  check.kind = FileKind::kModule;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
  const size_t orders = kTitleBytes + kSampleHeaderBytes * samples + 2;
  if (b.size() < orders + kOrderEntries) return check;
  uint8_t max_pattern = 0;
  for (size_t i = 0; i < kOrderEntries; ++i) max_pattern = std::max(max_pattern, byte(orders + i));
  const uint64_t patterns_end =
      orders + kOrderEntries + (samples == 31 ? 4 : 0) + (max_pattern + 1ULL) * kPatternBytes;
  if (b.size() < patterns_end) return check;
  uint64_t data = 0;
  for (int i = 0; i < samples; ++i) {
    const size_t h = kTitleBytes + kSampleHeaderBytes * static_cast<size_t>(i);
    data += ((byte(h + 22) << 8) | byte(h + 23)) * 2ULL;
  }
  check.promised_bytes = patterns_end + data;
  return check;
}

}  // namespace irvplay
