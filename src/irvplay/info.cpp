// irvplay --info: the module as the loader took it, with the names from its header.
#include "irvplay/info.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <span>
#include <string_view>

#include "host/quoted_text.h"
#include "irvplay/progress.h"
#include "irvplay/song.h"
#include "player/mod_header.h"
#include "player/player_state.h"

namespace irvplay {

namespace {

constexpr int64_t kLongestMeasured_ns = 3600 * pc::kNsPerSecond;

// Text of a fixed field: up to the first zero byte, control characters as '.', bytes
// that are not UTF-8 as escapes (\xff).
std::string field_text(std::string_view field) {
  std::string text;
  for (size_t i = 0; i < field.size() && field[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    text += c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return host::escaped_text(text);
}

// The finetune byte as the signed value it stands for: 8..15 are -8..-1.
int signed_finetune(uint8_t finetune) {
  return finetune < 8 ? finetune : finetune - 16;
}

}  // namespace

int print_info(const std::string& file, const Options& options, std::ostream& out,
               std::ostream& err) {
  Options one = options;
  one.file = file;
  one.loops = 1;
  one.start_order = 0;
  one.seconds.reset();
  Song song(one, err);
  const Measured measured = measure_length(song, kLongestMeasured_ns);
  if (measured.status != 0) return measured.status;

  // The names come from the header; the rest is what the loader made of it.
  std::ifstream in(file, std::ios::binary);
  std::array<char, player::kModHeadBytes> head{};
  in.read(head.data(), head.size());
  const player::ModHeader header(std::span(head.data(), static_cast<size_t>(in.gcount())));
  const player::PlayerState& m = player::state;
  const std::string format = header.layout() == player::ModLayout::kThirtyOneSamples
                                 ? std::string(header.tag())
                                 : "15 samples";
  out << "file:      " << host::escaped_text(file) << "\n"
      << "title:     " << field_text(header.title()) << "\n"
      << "format:    " << format << "\n"
      << "orders:    " << int{m.SongLength} << "\n"
      << "patterns:  " << m.MaxPattern + 1 << "\n"
      << "length:    "
      << (measured.length_ns ? format_clock(*measured.length_ns) : std::string("over an hour"))
      << "\n"
      << "samples:\n"
      << "   #  name                    length   loop start  loop length  volume  finetune\n";
  for (int i = 0; i < m.SampleCount; ++i) {
    const player::SampleInfo& s = m.Samples[i];
    const auto record = header.sample(i);
    const std::string name = record ? field_text(record->name) : std::string();
    if (name.empty() && s.dataLength == 0) continue;
    char line[160];
    if (s.looped != 0) {
      std::snprintf(line, sizeof line, "  %2d  %-22s  %6u  %11u  %11u  %6u  %8d\n", i + 1,
                    name.c_str(), s.dataLength, s.loopStart, s.loopLength, s.volume,
                    signed_finetune(s.finetune));
    } else {
      std::snprintf(line, sizeof line, "  %2d  %-22s  %6u  %11s  %11s  %6u  %8d\n", i + 1,
                    name.c_str(), s.dataLength, "-", "-", s.volume, signed_finetune(s.finetune));
    }
    out << line;
  }
  return 0;
}

}  // namespace irvplay
