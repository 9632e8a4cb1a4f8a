#include "irvplay/run.h"

#include <optional>

#include "host/capture/level_sampler.h"
#include "host/capture/output_file.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "irvplay/options.h"
#include "irvplay/song.h"
#include "platform/pc.h"
#include "platform/pit.h"
#ifdef IRV_WINDOW
#include "irvplay/live.h"
#endif

namespace irvplay {

namespace {

using host::LevelSampler;

constexpr int64_t kStep_ns = 10'000'000;

// As fast as the machine goes: the device's level at every timer period, to a file.
int render_wav(const Options& options, std::ostream& out, std::ostream& err) {
  Song song(options, err);
  if (const int status = song.start(options.trace_rows ? &out : nullptr, false); status != 0) {
    return status;
  }
  pc::AudioSource* source = pc::audio_sources().at(0);
  std::optional<LevelSampler> sampler;
  std::vector<uint8_t> samples;
  bool playing = true;
  while (playing && !host::stop_signalled()) {
    playing = song.advance(kStep_ns);
    if (song.started()) {
      if (!sampler) {
        // From the first tick on, the timer counts the period the music set.
        sampler.emplace(song.first_tick_ns(), pc::machine().device<pc::Pit>()->period_ticks(),
                        source->level);
      }
      sampler->take(*source, song.sound_until_ns(), samples);
    }
  }
  const uint32_t period_ticks =
      pc::machine().device<pc::Pit>()->period_ticks();  // before finish() resets the timer
  song.finish();
  // Stopped by a signal: no file is written (the module's padded copy goes with song).
  if (host::stop_signalled()) return 128 + host::stop_signal_number();
  if (!host::write_levels_wav(options.wav_path, period_ticks, samples)) {
    err << "irvplay: cannot write " << host::quoted_text(options.wav_path) << "\n";
    return host::kHostFailureStatus;
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = parse_options(args);
  } catch (const host::UsageError& e) {
    err << "irvplay: " << e.what() << "\n";
    return host::kUsageExitStatus;
  }
  if (options.help) {
    out << usage_text();
    return 0;
  }
  if (!options.wav_path.empty()) {
    // Refused before anything is read: the module itself, or a file that exists.
    if (const std::string refusal =
            host::output_refusal("WAV file", options.wav_path, options.force, {options.file});
        !refusal.empty()) {
      err << "irvplay: " << refusal << "\n";
      return host::kHostFailureStatus;
    }
    host::install_stop_signals();
    return render_wav(options, out, err);
  }
#ifdef IRV_WINDOW
  return play_live(options, out, err);
#else
  err << "irvplay: this build cannot play to the speakers (it has no SDL2); use --wav OUT\n";
  return host::kUsageExitStatus;
#endif
}

}  // namespace irvplay
