// Laying out a module's header, orders, patterns and samples.
#include "mod_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

constexpr int kSlots = 31;
constexpr int kHeaderBytes = 1084;

void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width && i < text.size(); ++i) out[at + i] = static_cast<uint8_t>(text[i]);
}

void put_be16(std::vector<uint8_t>& out, size_t at, int v) {
  out[at] = static_cast<uint8_t>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

std::vector<uint8_t> write_mod(const Score& score, const std::vector<Sample>& samples) {
  if (score.orders.empty() || score.orders.size() > 128)
    throw std::runtime_error("module: 1..128 orders");
  const int last_pattern = *std::max_element(score.orders.begin(), score.orders.end());
  for (int p = 0; p <= last_pattern; ++p)
    if (!score.patterns.count(p))
      throw std::runtime_error("module: pattern " + std::to_string(p) + " missing");

  std::vector<uint8_t> out(kHeaderBytes, 0);
  put_text(out, 0, score.title, 20);
  for (int i = 0; i < kSlots; ++i) {
    if (i >= static_cast<int>(samples.size())) break;
    const Sample& s = samples[static_cast<size_t>(i)];
    if (s.data.size() % 2 != 0 || s.data.size() >= 131072)
      throw std::runtime_error("module: bad sample length for " + s.name);
    const size_t h = 20 + 30 * static_cast<size_t>(i);
    put_text(out, h, s.name, 22);
    put_be16(out, h + 22, static_cast<int>(s.data.size() / 2));
    out[h + 24] = 0;  // finetune 0
    out[h + 25] = static_cast<uint8_t>(std::clamp(s.volume, 0, 64));
    if (s.loop_length > 2) {
      put_be16(out, h + 26, s.loop_start / 2);
      put_be16(out, h + 28, s.loop_length / 2);
    } else {
      put_be16(out, h + 28, 1);  // the format's "no loop"
    }
  }
  out[950] = static_cast<uint8_t>(score.orders.size());
  out[951] = 0;
  for (size_t i = 0; i < score.orders.size(); ++i)
    out[952 + i] = static_cast<uint8_t>(score.orders[i]);
  put_text(out, 1080, "M.K.", 4);

  for (int p = 0; p <= last_pattern; ++p) {
    const Pattern& pat = score.patterns.at(p);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kChannels; ++c) {
        const Cell& cell = pat.rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const int period = cell.note == 0 ? 0 : note_period(cell.note);
        out.push_back(static_cast<uint8_t>((cell.sample & 0x10) | ((period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(period & 0xFF));
        out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
        out.push_back(static_cast<uint8_t>(cell.param));
      }
  }
  for (const Sample& s : samples)
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace artgen
