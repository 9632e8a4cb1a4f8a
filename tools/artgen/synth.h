// The tune's instruments, synthesised: signed 8-bit samples, looped where they
// sustain. Each is made to sound at its written pitch when played at the note
// the score uses for it (see the list in synth.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

struct Sample {
  std::string name;
  std::vector<int8_t> data;  // even length
  int loop_start = 0;        // bytes, even
  int loop_length = 0;       // bytes, even; 0 = no loop
  int volume = 64;
};

// Throws for an unknown instrument name.
Sample synthesise(const std::string& instrument);

}  // namespace artgen
