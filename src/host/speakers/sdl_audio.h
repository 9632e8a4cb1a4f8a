// The speakers through SDL: 48 kHz 16-bit stereo from the speaker mix, converted to
// the audio device's own format and rate by an SDL_AudioStream and queued.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/speakers/sdl_audio_api.h"

namespace host {

class SdlAudio {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { close(); }

  // Opens the default device; "" when it plays, else why not. The audio library's own
  // diagnostics are kept off standard error meanwhile.
  std::string open(int source_rate_hz);
  bool is_open() const { return device_ != 0; }
  // Adds interleaved stereo samples at the source rate to the queue; starts playing
  // once 30 ms are queued. Counts an underrun when the queue had run dry.
  void add(const std::vector<int16_t>& stereo);
  // Ends the sound without a click: after what is queued, the last sample given falls
  // to silence over a few ms. The sound added next starts afresh (once 30 ms are
  // queued again, no underrun counted) and rises from silence over the same few ms.
  void fade_out();
  // What is queued and not yet played, in ms.
  double queued_ms() const;
  uint64_t underruns() const { return underruns_; }
  void close();

 private:
  // Converts and queues.
  void put(const std::vector<int16_t>& stereo);

  const SdlAudioApi* sdl_ = nullptr;  // found at the first open
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioStream* stream_ = nullptr;
  SDL_AudioSpec have_{};
  std::vector<uint8_t> converted_;
  bool started_ = false;
  uint64_t underruns_ = 0;
  int source_rate_hz_ = 0;
  int16_t last_[2] = {0, 0};  // the last stereo frame given
  bool restart_ = false;      // after a fade-out: wait for the queue to fill again
  int fade_in_left_ = 0;      // frames still to rise from silence
};

}  // namespace host
