// ironvalve: the demo on the virtual PC, in a window with sound or headless.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/ironvalve.h"
#include "host/capture/output_file.h"
#include "host/capture/video_export.h"
#include "host/data_folder.h"
#include "host/headless_host.h"
#include "host/help_text.h"
#include "host/main_guard.h"
#include "host/options.h"
#include "host/quoted_text.h"
#include "host/recording_script.h"
#include "host/usage_error.h"
#include "host/version.h"
#ifdef IRV_WINDOW
#include "host/window/sdl_window_host.h"
#endif

namespace {

// The no-display fallback's video: ironvalve.mp4, or ironvalve-2.mp4 and on when
// that is taken (an earlier video is never replaced).
constexpr const char* kNoDisplayStem = "ironvalve";
constexpr const char* kNoDisplayExtension = ".mp4";

// The folder --data names, or else the first of the usual places that holds the
// demo's files. UsageError when there is none.
std::string data_folder(const host::Options& options, const char* argv0) {
  if (options.data_dir) {
    if (!std::filesystem::is_directory(*options.data_dir)) {
      throw host::UsageError("data folder " + host::quoted_text(*options.data_dir) + " not found");
    }
    return *options.data_dir;
  }
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current = ".";
  const host::DataSearch search = host::find_data_folder(current, host::program_folder(argv0));
  if (search.found.empty()) throw host::UsageError(host::no_data_message(search));
  return search.found.string();
}

// A headless run (a video among them): without a script of its own, the recording
// script answers the setup screen and ends the greetings, so the run goes from the
// setup screen to the credits.
int run_without_window(const host::Options& options, std::vector<host::ScriptKey> keys) {
  const bool scripted = options.keys || options.keys_file;
  if (!scripted) keys = host::recording_setup_keys(options.sb_port);
  return host::run_headless(options, std::move(keys), !scripted, &driver::ProgramMain);
}

int record_headless(const host::Options& options, std::vector<host::ScriptKey> keys) {
  if (!host::ffmpeg_available()) {
    std::fprintf(stderr, "ironvalve: ffmpeg not found: install it to write videos\n");
    return host::kHostFailureStatus;
  }
  return run_without_window(options, std::move(keys));
}

int run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  host::Options options;
  std::vector<host::ScriptKey> keys;
  try {
    options = host::parse_options(args);
    if (options.help) {
      std::fputs(host::help_text().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::fputs(host::version_text().c_str(), stdout);
      return 0;
    }
    keys = host::load_key_script(options);
    // Two outputs into one file would leave only one of them.
    if (const std::string clash = host::output_clash({{"--trace", options.trace_path, 2},
                                                      {"--wav", options.wav_path},
                                                      {"--video", options.video_path},
                                                      {"--chapters", options.chapters_path},
                                                      {"--record-keys", options.record_keys_path}},
                                                     options.frames_dir);
        !clash.empty()) {
      throw host::UsageError(clash);
    }
    options.data_dir = data_folder(options, argv[0]);
  } catch (const host::UsageError& error) {
    std::fprintf(stderr, "ironvalve: %s (see --help)\n", error.what());
    return host::kUsageExitStatus;
  }

  if (!options.video_path.empty()) return record_headless(options, std::move(keys));
  if (options.headless) return run_without_window(options, std::move(keys));
#ifdef IRV_WINDOW
  const host::WindowRun run = host::run_window(options, keys, &driver::ProgramMain);
  if (!run.no_display) return run.status;
  const std::string video = host::free_name(kNoDisplayStem, kNoDisplayExtension);
  std::fprintf(stderr, "ironvalve: no display (%s); rendering the demo to %s instead\n",
               run.reason.c_str(), host::quoted_text(video).c_str());
#else
  const std::string video = host::free_name(kNoDisplayStem, kNoDisplayExtension);
  std::fprintf(stderr, "ironvalve: built without a window; rendering the demo to %s instead\n",
               host::quoted_text(video).c_str());
#endif
  options.video_path = video;
  const int status = record_headless(options, std::move(keys));
  if (status != host::kHostFailureStatus && status < 128) {
    std::fprintf(stderr, "ironvalve: wrote %s\n",
                 host::quoted_text(std::filesystem::absolute(video).string()).c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return host::guard_out_of_memory("ironvalve", [&] { return run(argc, argv); });
}
