#include "host/speakers/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host {

namespace {
// The device takes sound in blocks of 1024 frames (21 ms at 48 kHz).
constexpr Uint16 kDeviceBlockFrames = 1024;
// The device starts once this much is queued, so that its first blocks find sound.
constexpr double kStartQueue_ms = 30.0;
// A fade to or from silence, short enough not to be heard as one and long enough for
// no step to click.
constexpr int kFade_ms = 5;

// Standard error goes to /dev/null while this lives: without a sound device the audio
// library's back ends print lines of their own diagnostics, and the one line that
// matters is the program's.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) quiet_ = ::dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0) ::close(null);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
  ~QuietStderr() {
    if (quiet_) ::dup2(saved_, STDERR_FILENO);
    if (saved_ >= 0) ::close(saved_);
  }

 private:
  int saved_ = -1;
  bool quiet_ = false;
};

}  // namespace

std::string SdlAudio::open(int source_rate_hz) {
  const QuietStderr quiet;
  std::string why;
  sdl_ = sdl_audio_api(why);
  if (sdl_ == nullptr) return why;
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) return sdl_->GetError();
  source_rate_hz_ = source_rate_hz;
  SDL_AudioSpec want{};
  want.freq = source_rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceBlockFrames;
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have_,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                      SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    return sdl_->GetError();
  }
  stream_ = sdl_->NewAudioStream(AUDIO_S16SYS, 2, source_rate_hz, have_.format, have_.channels,
                                 have_.freq);
  if (stream_ == nullptr) {
    const std::string error = sdl_->GetError();
    close();
    return error;
  }
  return {};
}

void SdlAudio::add(const std::vector<int16_t>& stereo) {
  if (!is_open() || stereo.empty()) return;
  if (restart_) {
    // The fade-out has played (or plays on once the device starts again).
    sdl_->PauseAudioDevice(device_, 1);
    started_ = false;
    restart_ = false;
  }
  if (started_ && sdl_->GetQueuedAudioSize(device_) == 0) ++underruns_;
  const std::vector<int16_t>* source = &stereo;
  std::vector<int16_t> faded;
  if (fade_in_left_ > 0) {
    faded = stereo;
    const int fade_frames = source_rate_hz_ * kFade_ms / 1000;
    for (size_t i = 0; i + 1 < faded.size() && fade_in_left_ > 0; i += 2, --fade_in_left_) {
      const int gain_num = fade_frames - fade_in_left_;
      for (size_t c = 0; c < 2; ++c) {
        faded[i + c] = static_cast<int16_t>(faded[i + c] * gain_num / fade_frames);
      }
    }
    source = &faded;
  }
  put(*source);
  last_[0] = (*source)[source->size() - 2];
  last_[1] = (*source)[source->size() - 1];
  if (!started_ && queued_ms() >= kStartQueue_ms) {
    sdl_->PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

void SdlAudio::put(const std::vector<int16_t>& stereo) {
  sdl_->AudioStreamPut(stream_, stereo.data(), static_cast<int>(stereo.size() * sizeof(int16_t)));
  const int available = sdl_->AudioStreamAvailable(stream_);
  if (available > 0) {
    converted_.resize(static_cast<size_t>(available));
    const int got = sdl_->AudioStreamGet(stream_, converted_.data(), available);
    if (got > 0) sdl_->QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
  }
}

void SdlAudio::fade_out() {
  if (!is_open()) return;
  const int fade_frames = source_rate_hz_ * kFade_ms / 1000;
  std::vector<int16_t> ramp(static_cast<size_t>(fade_frames) * 2);
  for (int i = 0; i < fade_frames; ++i) {
    const int gain_num = fade_frames - 1 - i;
    for (size_t c = 0; c < 2; ++c) {
      ramp[static_cast<size_t>(i) * 2 + c] =
          static_cast<int16_t>(last_[c] * gain_num / fade_frames);
    }
  }
  put(ramp);
  // What the converter still holds goes out too, ending in the silence.
  sdl_->AudioStreamFlush(stream_);
  put({});
  sdl_->AudioStreamClear(stream_);
  last_[0] = last_[1] = 0;
  fade_in_left_ = fade_frames;
  restart_ = true;
  // A device that never started plays what it has now.
  if (!started_) sdl_->PauseAudioDevice(device_, 0);
}

double SdlAudio::queued_ms() const {
  if (!is_open()) return 0;
  const int frame_bytes = SDL_AUDIO_BITSIZE(have_.format) / 8 * have_.channels;
  return 1000.0 * sdl_->GetQueuedAudioSize(device_) /
         (static_cast<double>(frame_bytes) * have_.freq);
}

void SdlAudio::close() {
  if (stream_ != nullptr) sdl_->FreeAudioStream(stream_);
  stream_ = nullptr;
  if (device_ != 0) {
    sdl_->CloseAudioDevice(device_);
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_ = 0;
  started_ = false;
}

}  // namespace host
