#include "host/speakers/sdl_audio.h"

namespace host {

namespace {
// The device takes sound in blocks of 1024 frames (21 ms at 48 kHz).
constexpr Uint16 kDeviceBlockFrames = 1024;
// The device starts once this much is queued, so that its first blocks find sound.
constexpr double kStartQueue_ms = 30.0;
}  // namespace

std::string SdlAudio::open(int source_rate_hz) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  SDL_AudioSpec want{};
  want.freq = source_rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceBlockFrames;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return SDL_GetError();
  }
  stream_ =
      SDL_NewAudioStream(AUDIO_S16SYS, 2, source_rate_hz, have_.format, have_.channels, have_.freq);
  if (stream_ == nullptr) {
    const std::string error = SDL_GetError();
    close();
    return error;
  }
  return {};
}

void SdlAudio::add(const std::vector<int16_t>& stereo) {
  if (!is_open() || stereo.empty()) return;
  if (started_ && SDL_GetQueuedAudioSize(device_) == 0) ++underruns_;
  SDL_AudioStreamPut(stream_, stereo.data(), static_cast<int>(stereo.size() * sizeof(int16_t)));
  const int available = SDL_AudioStreamAvailable(stream_);
  if (available > 0) {
    converted_.resize(static_cast<size_t>(available));
    const int got = SDL_AudioStreamGet(stream_, converted_.data(), available);
    if (got > 0) SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
  }
  if (!started_ && queued_ms() >= kStartQueue_ms) {
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

double SdlAudio::queued_ms() const {
  if (!is_open()) return 0;
  const int frame_bytes = SDL_AUDIO_BITSIZE(have_.format) / 8 * have_.channels;
  return 1000.0 * SDL_GetQueuedAudioSize(device_) / (static_cast<double>(frame_bytes) * have_.freq);
}

void SdlAudio::close() {
  if (stream_ != nullptr) SDL_FreeAudioStream(stream_);
  stream_ = nullptr;
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_ = 0;
  started_ = false;
}

}  // namespace host
