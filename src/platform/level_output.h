// The audible output of a sound device: its level, with every change recorded at
// its virtual time for the host to play.
#pragma once

#include <cstdint>

#include "platform/audio_out.h"
#include "platform/machine.h"

namespace pc {

class LevelOutput {
 public:
  explicit LevelOutput(const char* name) { source_.name = name; }
  void reset() {
    const std::string name = source_.name;
    source_ = {};
    source_.name = name;
    level_ = kSilence;
  }
  void set(uint8_t level) {
    if (level == level_) return;
    level_ = level;
    record({now_ns(), level});
  }
  uint8_t level() const { return level_; }
  AudioSource* source() { return &source_; }

  static constexpr uint8_t kSilence = 0x80;

 private:
  // Out of line: a device driven sample by sample sets a level thousands of times a
  // second, and the list's growth inlined into its port handlers would cost them every
  // call.
  [[gnu::noinline]] void record(AudioEvent event) { source_.events.push_back(event); }

  AudioSource source_;
  uint8_t level_ = kSilence;
};

}  // namespace pc
