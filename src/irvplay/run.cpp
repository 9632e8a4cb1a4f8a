// irvplay's run: the WAV renders of each device, how they end when cut short, and the
// program's exit statuses.
#include "irvplay/run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "host/capture/level_sampler.h"
#include "host/capture/output_file.h"
#include "host/capture/quick_remove.h"
#include "host/capture/temp_folder.h"
#include "host/capture/wav_writer.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"
#include "host/usage_error.h"
#include "host/version.h"
#include "irvplay/info.h"
#include "irvplay/manual.h"
#include "irvplay/options.h"
#include "irvplay/song.h"
#include "irvplay/std_output.h"
#include "platform/pc.h"
#include "platform/pit.h"
#ifdef IRV_WINDOW
#include "irvplay/live.h"
#endif

namespace irvplay {

namespace {

using host::LevelSampler;

constexpr int64_t kStep_ns = 10'000'000;

// Where a render's WAV file goes: the file named, or for "-" a file in a temporary
// folder whose whole content standard output gets once it is complete (its header is
// written last).
class WavDestination {
 public:
  explicit WavDestination(const std::string& wav_path)
      : to_out_(wav_path == "-"), wav_path_(wav_path), path_(wav_path) {}

  // Makes the temporary folder standard output needs; false, said on err, when it cannot.
  bool prepare(std::ostream& err) {
    if (!to_out_) return true;
    std::string why;
    folder_ = host::TempFolder::make("irvplay", why);
    if (!folder_) {
      err << "irvplay: --wav -: " << why << "\n";
      return false;
    }
    path_ = folder_->file("out.wav");
    return true;
  }
  // The file to write.
  const std::string& path() const { return path_; }
  // Sends the finished file on to standard output when it goes there, a block at a
  // time; false if that fails or a stop signal comes (nothing more is sent then).
  bool deliver(std::ostream& out) const {
    if (!to_out_) return true;
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> block(kDeliverBlockBytes);
    while (in && !host::stop_signalled()) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      if (in.gcount() == 0) break;
      if (!out.write(block.data(), in.gcount())) return false;
    }
    out.flush();
    return out && !host::stop_signalled();
  }
  // "cannot write ..." for a failed write of the file: the file named, or the
  // temporary one (standard output has not been written to yet), and why.
  int fail(std::ostream& err, const host::WavWriter& wav) const {
    if (to_out_) {
      err << "irvplay: cannot write the WAV file for standard output in the temporary folder "
          << host::quoted_text(folder_->path().string()) << "\n";
    } else if (!wav.error().empty()) {
      err << "irvplay: " << wav.error() << "\n";
    } else {
      err << "irvplay: cannot write " << host::quoted_text(wav_path_) << "\n";
    }
    return host::kHostFailureStatus;
  }

 private:
  static constexpr size_t kDeliverBlockBytes = size_t{1} << 20;

  bool to_out_;
  std::string wav_path_;
  std::unique_ptr<host::TempFolder> folder_;
  std::string path_;
};

// A render ends at once on a stop signal, when standard output fails (the rows traced)
// or when a write of the WAV file fails.
bool cut_short(const std::ostream& out, const host::WavWriter& wav) {
  return host::stop_signalled() || !out || wav.failed();
}

// Drops the file being written, at once however large it has grown: `hold` keeps it
// until the render's other files (a temporary folder) are gone too.
void abandon(host::WavWriter& wav, host::RemovalHold& hold) {
  hold.hold(wav.temp_path());
  wav.abandon();
}

// The status of a render cut short: the signal's, or 1 for standard output (run() says
// why) or the WAV file (said here). 0 when it was not cut short.
int cut_short_status(const std::ostream& out, std::ostream& err, const host::WavWriter& wav,
                     const WavDestination& destination) {
  if (host::stop_signalled()) return 128 + host::stop_signal_number();
  if (!out) return host::kHostFailureStatus;
  if (wav.failed()) return destination.fail(err, wav);
  return 0;
}

// Closes the finished WAV file and sends it on where it goes. Standard output (the
// rows traced) is checked first: a run whose output failed keeps no file.
int finish_render(std::ostream& out, std::ostream& err, host::WavWriter& wav,
                  const WavDestination& destination, host::RemovalHold& hold) {
  if (!out.flush()) {
    abandon(wav, hold);
    return host::kHostFailureStatus;  // run() says why
  }
  if (!wav.close()) return destination.fail(err, wav);
  if (!destination.deliver(out)) {
    // Standard output failed (run() says why) or a signal stopped the sending.
    return host::stop_signalled() ? 128 + host::stop_signal_number() : host::kHostFailureStatus;
  }
  return 0;
}

bool open_levels_wav(host::WavWriter& wav, const WavDestination& destination, uint32_t period_ticks,
                     bool replace) {
  return wav.open(destination.path(), static_cast<int>(host::timer_rate_hz(period_ticks)), 1,
                  host::SampleWidth::k8Bit, replace);
}

// As fast as the machine goes: the device's level at every timer period, to a file as
// it is rendered. A stop signal, a failed write or standard output failing (the rows
// traced) ends it at once, without a file.
int render_wav(const Options& options, std::ostream& out, std::ostream& err) {
  host::RemovalHold hold;  // what is dropped goes last, once the rest is removed
  Song song(options, err);
  if (const int status = song.start(options.trace_rows ? &out : nullptr, false); status != 0) {
    return status;
  }
  WavDestination destination(options.wav_path);
  if (!destination.prepare(err)) return host::kHostFailureStatus;
  pc::AudioSource* source = pc::audio_sources().at(0);
  host::WavWriter wav;
  std::optional<LevelSampler> sampler;
  int64_t taken = 0;  // samples the sampler has given
  std::vector<uint8_t> samples;
  bool playing = true;
  while (playing && !cut_short(out, wav)) {
    playing = song.advance(kStep_ns);
    if (!song.started()) continue;
    if (!sampler) {
      // From the first tick on, the timer counts the period the music set, which
      // gives the file its rate.
      const uint32_t period_ticks = pc::machine().device<pc::Pit>()->period_ticks();
      if (!open_levels_wav(wav, destination, period_ticks, options.force))
        return destination.fail(err, wav);
      sampler.emplace(song.first_tick_ns(), period_ticks, source->level);
    }
    samples.clear();
    sampler->take(*source, song.sound_until_ns(), samples);
    // From --start on: the samples before the order it reached were played silently.
    size_t skipped = 0;
    while (skipped < samples.size() &&
           sampler->sample_time(taken + static_cast<int64_t>(skipped)) < song.sound_from_ns()) {
      ++skipped;
    }
    taken += static_cast<int64_t>(samples.size());
    samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(skipped));
    wav.write(samples);
  }
  // A song stopped before its first tick: an empty file at the timer's rate.
  if (!sampler && !cut_short(out, wav) &&
      !open_levels_wav(wav, destination, pc::machine().device<pc::Pit>()->period_ticks(),
                       options.force)) {
    return destination.fail(err, wav);
  }
  song.finish();
  if (const int status = cut_short_status(out, err, wav, destination); status != 0) {
    abandon(wav, hold);
    return status;
  }
  return finish_render(out, err, wav, destination, hold);
}

// The first index from `from` on (`to` when none) where `holds` fails, for a test that
// holds for a run of indices and fails for all after it.
template <typename Test>
size_t first_failing(size_t from, size_t to, Test holds) {
  while (from < to) {
    const size_t middle = from + (to - from) / 2;
    if (holds(middle)) {
      from = middle + 1;
    } else {
      to = middle;
    }
  }
  return from;
}

// The card's stereo frames from the first tick to the song's end. The card's streams
// follow one another; a stretch between two of them, where the card was silent,
// becomes zero frames.
class CardFrames {
 public:
  CardFrames(pc::time_ns from_ns, int rate_hz) : next_ns_(from_ns), rate_hz_(rate_hz) {}

  void take(pc::StereoSource& card, pc::time_ns until_ns, host::WavWriter& wav) {
    out_.clear();
    for (const pc::StereoStream& stream : card.take_streams()) {
      if (stream.start_ns > next_ns_) {
        // Silence since the last frame written.
        const int64_t gap =
            (std::min(stream.start_ns, until_ns) - next_ns_) * rate_hz_ / pc::kNsPerSecond;
        out_.resize(out_.size() + 2 * static_cast<size_t>(std::max<int64_t>(gap, 0)), 0);
      }
      // The frames from the first not yet written (before the first tick, or already
      // written) to the last whose period is over by the end: a frame is the card's
      // sound over its period.
      const auto frame_time = [&](size_t i) {
        return stream.start_ns + static_cast<pc::time_ns>(i) * pc::kNsPerSecond / stream.rate_hz;
      };
      const size_t first =
          first_failing(0, stream.frames(), [&](size_t i) { return frame_time(i) < next_ns_; });
      const size_t last = first_failing(first, stream.frames(), [&](size_t i) {
        return frame_time(i) + pc::kNsPerSecond / stream.rate_hz <= until_ns;
      });
      out_.insert(out_.end(), stream.samples.begin() + static_cast<ptrdiff_t>(2 * first),
                  stream.samples.begin() + static_cast<ptrdiff_t>(2 * last));
      next_ns_ = std::max(next_ns_, stream.end_ns());
    }
    if (!out_.empty()) wav.write(out_);
  }

 private:
  pc::time_ns next_ns_;  // the time the next frame written stands for
  int64_t rate_hz_;
  std::vector<int16_t> out_;
};

// The wavetable card's own output: 16-bit stereo at its rate, from the first tick on
// (the upload before it is not part of the music), to a file as it is rendered; ended
// at once as render_wav is.
int render_card_wav(const Options& options, std::ostream& out, std::ostream& err) {
  host::RemovalHold hold;  // what is dropped goes last, once the rest is removed
  Song song(options, err);
  if (const int status = song.start(options.trace_rows ? &out : nullptr, false); status != 0) {
    return status;
  }
  WavDestination destination(options.wav_path);
  if (!destination.prepare(err)) return host::kHostFailureStatus;
  pc::StereoSource* card = pc::stereo_sources().at(0);
  host::WavWriter wav;
  const int rate_hz = options.card().rate_hz;
  if (!wav.open(destination.path(), rate_hz, 2, host::SampleWidth::k16Bit, options.force)) {
    return destination.fail(err, wav);
  }
  std::optional<CardFrames> frames;
  bool playing = true;
  while (playing && !cut_short(out, wav)) {
    playing = song.advance(kStep_ns);
    if (!song.started() || song.seeking()) {
      // The upload, the wait for the first tick and a silent run to --start's order.
      card->take_streams();
      continue;
    }
    if (!frames) frames.emplace(song.sound_from_ns(), rate_hz);
    frames->take(*card, song.sound_until_ns(), wav);
  }
  song.finish();
  if (const int status = cut_short_status(out, err, wav, destination); status != 0) {
    abandon(wav, hold);
    return status;
  }
  return finish_render(out, err, wav, destination, hold);
}

// One module's render to options.wav_path, refused before anything is read when the
// file would be the module itself, a file that exists, a folder, or more sound than a
// WAV file holds.
int render_one(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.wav_path != "-") {
    std::string refusal =
        host::output_refusal("WAV file", options.wav_path, options.force, options.files);
    if (refusal.empty() && options.seconds) {
      const bool stereo = options.card().output == pc::SoundOutput::kStereo;
      refusal = host::wav_length_refusal(
          options.wav_path, *options.seconds, stereo ? options.card().rate_hz : options.rate_hz,
          stereo ? 2 : 1, stereo ? host::SampleWidth::k16Bit : host::SampleWidth::k8Bit);
    }
    if (!refusal.empty()) {
      err << "irvplay: " << refusal << "\n";
      return host::kHostFailureStatus;
    }
  }
  return options.card().output == pc::SoundOutput::kStereo ? render_card_wav(options, out, err)
                                                           : render_wav(options, out, err);
}

int run_options(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = parse_options(args);
  } catch (const host::UsageError& e) {
    err << "irvplay: " << e.what() << "\n";
    return host::kUsageExitStatus;
  }
  if (options.help) {
    out << host::render_help(irvplay_manual());
    return 0;
  }
  if (options.version) {
    out << "irvplay " << host::kVersion << "\n";
    return 0;
  }
  if (options.info) {
    int status = 0;
    for (const std::string& file : options.files) {
      if (const int s = print_info(file, options, out, err); s != 0 && status == 0) status = s;
    }
    return status;
  }
  if (!options.wav_path.empty()) {
    if (options.wav_path == "-") {
      const auto* fd_out = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
      if (fd_out != nullptr && fd_out->is_terminal()) {
        err << "irvplay: not writing a WAV to a terminal; use a file or a pipe\n";
        return host::kUsageExitStatus;
      }
    }
    // Several modules: a WAV for each in the folder OUT names. One module writes the
    // file OUT names, and a folder there is refused as for any output.
    std::error_code ec;
    const bool to_folder = options.files.size() > 1 && options.wav_path != "-" &&
                           std::filesystem::is_directory(options.wav_path, ec);
    if (options.files.size() > 1 && !to_folder) {
      err << "irvplay: --wav writes one module's sound to a file: give one module, or a "
             "folder for one WAV per module\n";
      return host::kUsageExitStatus;
    }
    if (options.loops == 0 && !options.seconds) {
      err << "irvplay: --loop inf with --wav needs --seconds\n";
      return host::kUsageExitStatus;
    }
    if (options.trace_rows &&
        (options.wav_path == "-" || host::output_target(options.wav_path).standard_fd == 1)) {
      err << "irvplay: --wav and --trace-rows both write to standard output\n";
      return host::kUsageExitStatus;
    }
    host::install_stop_signals();
    if (!to_folder) return render_one(options, out, err);
    // One WAV per module in the folder, named after it; a module that cannot be
    // rendered does not stop the others.
    int status = 0;
    for (const std::string& file : options.files) {
      Options one = options;
      one.file = file;
      one.wav_path =
          (std::filesystem::path(options.wav_path) / std::filesystem::path(file).stem()).string() +
          ".wav";
      const int s = render_one(one, out, err);
      if (s != 0 && status == 0) status = s;
      if (host::stop_signalled() || !out) break;
    }
    return status;
  }
#ifdef IRV_WINDOW
  return play_live(options, out, err);
#else
  err << "irvplay: this build cannot play to the speakers (it has no SDL2); use --wav OUT\n";
  return host::kUsageExitStatus;
#endif
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const int status = run_options(args, out, err);
  // Standard output failing ends a render at once; anything else finds out here.
  const int output = output_status(out, err);
  return output != 0 ? output : status;
}

}  // namespace irvplay
