// The pieces the sound devices share: power-on reset of each device and the level
// each one sends to the speakers.
#pragma once

#include <cstdint>

#include "platform/audio_out.h"
#include "platform/machine.h"

namespace pc {

// The audible output of one device: every change of level is recorded with its time.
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
    source_.events.push_back({now_ns(), level});
  }
  uint8_t level() const { return level_; }
  AudioSource* source() { return &source_; }

  static constexpr uint8_t kSilence = 0x80;

 private:
  AudioSource source_;
  uint8_t level_ = kSilence;
};

void reset_sb_dsp(const MachineConfig& config);    // sb_dsp.cpp
AudioSource* sb_audio_source();                    // nullptr when there is no card
void reset_port_dac(const MachineConfig& config);  // port_dac.cpp
AudioSource* port_dac_audio_source();
void reset_gus_card(const MachineConfig& config);  // gus_card.cpp

}  // namespace pc
