// Making irvsong.mod: the score parsed, the instruments synthesised, the module written.
#include "tune.h"

#include <algorithm>

#include "mod_writer.h"
#include "score.h"
#include "synth.h"

namespace artgen {

std::vector<uint8_t> make_tune(const std::string& score_text) {
  const Score score = parse_score(score_text);
  int top = 0;
  for (const SampleSlot& s : score.samples) top = std::max(top, s.slot);
  std::vector<Sample> samples(static_cast<size_t>(top));
  for (const SampleSlot& s : score.samples) {
    Sample made = synthesise(s.instrument);
    made.volume = s.volume;
    samples[static_cast<size_t>(s.slot - 1)] = made;
  }
  return write_mod(score, samples);
}

}  // namespace artgen
