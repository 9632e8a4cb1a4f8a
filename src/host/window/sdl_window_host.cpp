// The window host: runs the virtual PC in a window, taking the window's events and
// keys at each retrace, pausing, and holding an ended program's last picture.
#include "host/window/sdl_window_host.h"

#include <SDL.h>

#include <cstdio>

#include "host/capture/capture.h"
#include "host/host_schedule.h"
#include "host/program_runner.h"
#include "host/run_stats.h"
#include "host/speaker_mix.h"
#include "host/speakers/sdl_audio.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/usage_error.h"
#include "host/window/hot_keys.h"
#include "host/window/screenshots.h"
#include "host/window/sdl_keys.h"
#include "host/window/window_display.h"
#include "host/window/window_drawing.h"
#include "host/window/window_pacing.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace host {

namespace {

// The window is --scale times this (4:3, the monitor's shape).
constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 240;
// While paused or after the program ended, how long the window waits for an event
// before it looks at the signals again.
constexpr int kIdleWait_ms = 50;

class SdlWindowHost final : public AttachedHost, private HotKeyTarget {
 public:
  SdlWindowHost(const Options& options, std::vector<ScriptKey> keys)
      : options_(options),
        capture_(options, true),
        schedule_(std::move(keys), options.until_ns),
        fullscreen_(options.fullscreen) {}

  // "" when the window is open.
  std::string open_display();
  std::string open_outputs() { return capture_.open(); }
  void start() override;
  std::string finish() override;
  void print_stats(const RunClock& clock) const {
    pacing_.print_stats(clock, audio_, display_.path());
  }
  bool closed_by_window() const { return closed_by_window_; }
  // After the program ended with a run-time error: its last picture stays, as the
  // screen of a DOS machine would, until a key or the window's close.
  void hold_last_picture();

  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override { capture_.on_trace(line); }

 private:
  void handle_events();
  void handle_key_down(const SDL_KeyboardEvent& key);
  void present();
  // While paused: events only, until the pause ends or the run is to end.
  void wait_while_paused();
  std::string title() const {
    return window_title({.recording = capture_.recording(),
                         .paused = paused_,
                         .fullscreen = fullscreen_,
                         .ended = ended_});
  }
  void update_title() { display_.set_title(title()); }

  // The hot keys' actions.
  void toggle_fullscreen() override;
  void toggle_pause() override;
  void screenshot_raw() override { save_screenshot("raw", capture_.frame()); }
  void screenshot_shown() override;
  void toggle_recording() override;

  Options options_;
  Capture capture_;
  HostSchedule schedule_;
  // Declared in this order so that on the way out the sound device closes first, then
  // the textures go, then the window and SDL.
  WindowDisplay display_;
  WindowDrawing drawing_{display_};
  SdlAudio audio_;
  WindowPacing pacing_;
  bool fullscreen_ = false;
  bool paused_ = false;
  bool ended_ = false;
  bool alt_held_ = false;
  bool closed_by_window_ = false;
};

std::string SdlWindowHost::open_display() {
  const std::string reason =
      display_.open(kBaseWidth * options_.scale, kBaseHeight * options_.scale, title());
  if (!reason.empty()) return reason;
  if (const std::string error = audio_.open(kSpeakerRate_hz); !error.empty()) {
    std::fprintf(stderr, "ironvalve: no sound (%s); pacing by the wall clock\n", error.c_str());
  }
  return {};
}

void SdlWindowHost::start() {
  // Full screen once the window is shown (a window created full screen keeps its
  // size on some window systems).
  if (fullscreen_) {
    SDL_PumpEvents();
    display_.set_fullscreen(true);
    drawing_.redraw_all();
  }
  capture_.start();
  schedule_.start();
  present();
}

void SdlWindowHost::on_retrace(uint64_t index) {
  // A stop signal, or an output that failed (a full disk, ffmpeg gone): the run
  // ends now rather than after the whole show.
  if (stop_signalled() || capture_.failed()) schedule_.request_end();
  capture_.on_retrace(index);
  handle_events();
  if (paused_) wait_while_paused();
  pacing_.pace(audio_, capture_.audio().size());
  audio_.add(capture_.audio());
  present();
}

void SdlWindowHost::present() {
  // The frame first: rendering it anew moves its version on.
  const pc::Frame& frame = capture_.frame();
  WindowDrawing::Presented presented = drawing_.present(frame, capture_.frame_version());
  if (presented.shown) save_screenshot("shown", *presented.shown);
  if (presented.drawn) pacing_.count_presented();
}

void SdlWindowHost::handle_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        closed_by_window_ = true;
        paused_ = false;
        schedule_.request_end();
        break;
      case SDL_WINDOWEVENT:
        drawing_.redraw_all();
        break;
      case SDL_KEYDOWN:
        handle_key_down(event.key);
        break;
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_LALT || event.key.keysym.sym == SDLK_RALT) {
          alt_held_ = false;
        }
        if (!paused_) apply_key(map_key_up(event.key.keysym.sym, event.key.keysym.mod));
        break;
      case SDL_TEXTINPUT:
        // While paused the program takes no keys.
        if (paused_) break;
        for (const uint8_t ch : map_text(event.text.text, alt_held_)) pc::push_char(ch);
        break;
      default:
        break;
    }
  }
}

void SdlWindowHost::handle_key_down(const SDL_KeyboardEvent& key) {
  if (key.keysym.sym == SDLK_LALT || key.keysym.sym == SDLK_RALT) alt_held_ = true;
  // A hot key acts once per press; held down, it repeats nothing.
  if (const HotKey* hot = find_hot_key(key.keysym.sym, key.keysym.mod)) {
    if (key.repeat == 0) (this->*hot->act)();
    return;
  }
  if (!paused_) apply_key(map_key_down(key.keysym.sym, key.keysym.mod));
}

void SdlWindowHost::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  display_.set_fullscreen(fullscreen_);
  drawing_.redraw_all();
  update_title();
}

void SdlWindowHost::toggle_pause() {
  paused_ = !paused_;
  if (paused_) audio_.fade_out();
  update_title();
}

void SdlWindowHost::screenshot_shown() {
  // Taken as the next picture is drawn, all of it.
  drawing_.read_back_next();
  drawing_.redraw_all();
}

void SdlWindowHost::toggle_recording() {
  host::toggle_recording(capture_);
  update_title();
}

void SdlWindowHost::wait_while_paused() {
  while (paused_) {
    if (stop_signalled()) {
      paused_ = false;
      break;
    }
    SDL_WaitEventTimeout(nullptr, kIdleWait_ms);
    handle_events();
    present();
  }
  update_title();
  // The wall time of the pause is no lateness: pacing starts afresh.
  pacing_.restart();
}

void SdlWindowHost::hold_last_picture() {
  ended_ = true;
  paused_ = false;
  audio_.fade_out();
  update_title();
  drawing_.redraw_all();
  present();
  while (!stop_signalled()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWait_ms) == 0) continue;
    if (event.type == SDL_QUIT) return;
    if (event.type == SDL_WINDOWEVENT) drawing_.redraw_all();
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      // The hot keys that still make sense work; any other key closes the window.
      const SDL_Keycode sym = event.key.keysym.sym;
      const HotKey* hot = find_hot_key(sym, event.key.keysym.mod);
      if (hot != nullptr && hot->after_end) {
        (this->*hot->act)();
      } else if (!is_modifier(sym)) {
        return;
      }
    }
    present();
  }
}

std::string SdlWindowHost::finish() {
  schedule_.stop();
  return capture_.finish();
}

}  // namespace

WindowRun run_window(const Options& options, std::vector<ScriptKey> keys, void (*program)()) {
  SdlWindowHost host(options, std::move(keys));
  if (std::string reason = host.open_display(); !reason.empty()) {
    return {.no_display = true, .reason = reason};
  }
  // Before any output exists: a signal from here on removes what was begun.
  install_stop_signals();
  if (const std::string error = host.open_outputs(); !error.empty()) {
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return {.status = kHostFailureStatus};
  }
  const RunClock clock;
  const auto [code, error] = run_attached(host, machine_config(options), program);
  if (options.stats) host.print_stats(clock);
  print_program_end();
  const bool ended_by_host = host.closed_by_window() || stop_signal_number() != 0;
  if (!pc::end_message().empty() && !ended_by_host) host.hold_last_picture();
  if (!error.empty()) {
    std::fprintf(stderr, "ironvalve: %s\n", error.c_str());
    return {.status = kHostFailureStatus};
  }
  if (const int signal_number = stop_signal_number(); signal_number != 0) {
    return {.status = 128 + signal_number};
  }
  return {.status = code};
}

}  // namespace host
