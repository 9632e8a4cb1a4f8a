// The window host: runs the virtual PC in a window, taking the window's events and
// keys at each retrace, pausing, jumping along the show's timeline (a silent replay of
// the session's keys), and holding an ended program's last picture.
#include "host/window/sdl_window_host.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/capture/capture.h"
#include "host/host_schedule.h"
#include "host/program_runner.h"
#include "host/run_stats.h"
#include "host/scene_titles.h"
#include "host/session_keys.h"
#include "host/speaker_mix.h"
#include "host/speakers/sdl_audio.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/timeline.h"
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
// During a silent replay the window's events wait; the window system hears from it
// this often all the same.
constexpr auto kReplayPumpEvery = std::chrono::milliseconds(100);
// --from scene:N waits longer for its scene than a jump (from power-on, through the
// setup screen's keys); a program that waits for a key first never brings it.
constexpr pc::time_ns kFromSceneLimit_ns = 600'000'000'000;

class SdlWindowHost final : public AttachedHost, private HotKeyTarget {
 public:
  SdlWindowHost(const Options& options, std::vector<ScriptKey> keys)
      : options_(options),
        capture_(options, true),
        keys_(std::move(keys)),
        fullscreen_(options.fullscreen) {
    if (options.from) seek_to_ = *options.from;
  }

  // "" when the window is open.
  std::string open_display();
  std::string open_outputs() { return capture_.open(); }
  // The text screen and the end's line, as the outputs leave room for them: 0 or the
  // errno of a standard output that failed.
  int print_program_end() const {
    return host::print_program_end(!capture_.has_stdout(), !capture_.has_stderr());
  }
  // Drops every output being written; the targets are left as they were.
  void abandon_outputs() { capture_.abandon(); }
  // Before each run from power-on: the first, and one after each jump back.
  void start() override;
  // The program ended (or the host ended it); the outputs stay open for a jump back.
  std::string finish() override;
  // The session is over: the outputs take their names, the keys are written.
  std::string finish_outputs();
  void print_stats(const RunClock& clock) const {
    pacing_.print_stats(clock, audio_, display_.path());
  }
  bool closed_by_window() const { return closed_by_window_; }
  // Whether the program's last picture stays: it ended by itself with a run-time error,
  // or after its credits.
  bool holds_last_picture() const;
  // After the program ended: its last picture stays, as the screen of a DOS machine
  // would, until a key or the window's close. True when a jump back asks for the
  // program to run again.
  bool hold_last_picture();

  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override;

 private:
  void handle_events();
  void handle_key_down(const SDL_KeyboardEvent& key);
  // A key for the program: into the BIOS buffer, and into the session.
  void type_key(const KeyAction& action);
  void type_char(uint8_t ch);
  // Along the timeline: forward by running on silently; back by throwing Restart
  // (or, once ended, by asking hold_last_picture's caller to run again).
  void jump(Jump jump);
  void start_seek(const ShowMoment& target, pc::time_ns give_up_ns);
  // The seek arrived at retrace `index`: pictures, sound and pacing go on from here.
  void arrive(uint64_t index);
  void present();
  // While paused: events only, until the pause ends or the run is to end.
  void wait_while_paused();
  std::string title() const {
    return window_title({.position = position_,
                         .recording = capture_.recording(),
                         .paused = paused_,
                         .fullscreen = fullscreen_,
                         .ended = ended_});
  }
  void update_title() { display_.set_title(title()); }
  // The title follows the show's clock and scene.
  void update_position();

  // The hot keys' actions.
  void toggle_fullscreen() override;
  void toggle_pause() override;
  void screenshot_raw() override { save_screenshot("raw", capture_.frame()); }
  void screenshot_shown() override;
  void toggle_recording() override;
  void previous_scene() override { jump(Jump::kPreviousScene); }
  void next_scene() override { jump(Jump::kNextScene); }
  void back() override { jump(Jump::kBack); }
  void forward() override { jump(Jump::kForward); }

  Options options_;
  Capture capture_;
  HostSchedule schedule_;
  SessionKeys keys_;
  Timeline timeline_;
  Seek seek_;
  // Where the next run from power-on goes first (--from, a jump back).
  std::optional<ShowMoment> seek_to_;
  bool started_ = false;
  std::string position_ = position_text(0, 0);
  std::chrono::steady_clock::time_point seek_started_;
  std::chrono::steady_clock::time_point next_pump_;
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
  bool run_again_ = false;  // a jump back from the held last picture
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
  if (!started_) {
    started_ = true;
    // Full screen once the window is shown (a window created full screen keeps its
    // size on some window systems).
    if (fullscreen_) {
      SDL_PumpEvents();
      display_.set_fullscreen(true);
      drawing_.redraw_all();
    }
    capture_.start();
    seek_started_ = std::chrono::steady_clock::now();
  } else {
    capture_.restart();
  }
  ended_ = false;
  run_again_ = false;
  schedule_ = HostSchedule(keys_.all(), options_.until_ns);
  schedule_.start();
  if (seek_to_) {
    // --from, or a jump back (to a time).
    start_seek(*seek_to_, kFromSceneLimit_ns);
    seek_to_.reset();
    return;
  }
  update_position();
  present();
}

void SdlWindowHost::on_trace(const std::string& line) {
  capture_.on_trace(line);
  if (const std::optional<int> scene = scene_of_trace(line)) {
    timeline_.on_scene(*scene, pc::now_ns());
    seek_.on_scene(*scene, pc::now_ns());
    if (options_.until_scene != 0 && *scene >= options_.until_scene) schedule_.request_end();
  }
}

void SdlWindowHost::update_position() {
  const pc::time_ns now = pc::now_ns();
  std::string position = position_text(now, timeline_.scene_at(now));
  if (position == position_) return;
  position_ = std::move(position);
  update_title();
}

void SdlWindowHost::start_seek(const ShowMoment& target, pc::time_ns give_up_ns) {
  seek_.aim(target, give_up_ns);
  capture_.set_quiet(true);
  audio_.fade_out();
  next_pump_ = std::chrono::steady_clock::now() + kReplayPumpEvery;
}

void SdlWindowHost::arrive(uint64_t index) {
  pacing_.restart();
  drawing_.redraw_all();
  update_position();
  if (options_.stats) {
    const double took_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - seek_started_).count();
    std::fprintf(stderr, "ironvalve: at %s (frame %llu) after %.3f s of replay\n",
                 position_.c_str(), static_cast<unsigned long long>(index), took_s);
  }
}

void SdlWindowHost::jump(Jump kind) {
  const pc::time_ns now = pc::now_ns();
  const std::optional<ShowMoment> target =
      jump_target(kind, timeline_, now, pc::read_key_waiting_since().has_value());
  // Nothing after the last scene; a jump during a replay waits for its end.
  if (!target || seek_.active()) return;
  seek_started_ = std::chrono::steady_clock::now();
  if (target->scene != 0 || target->time_ns >= now) {
    if (!ended_) start_seek(*target, now + Seek::kSceneLimit_ns);
    return;
  }
  // Back: the session from power-on, without the keys typed from the target on.
  if (const std::optional<pc::time_ns> dropped = keys_.drop_live_from(target->time_ns)) {
    timeline_.forget_after(*dropped);
  }
  seek_to_ = *target;
  if (ended_) {
    run_again_ = true;
    return;
  }
  throw Restart{};
}

void SdlWindowHost::type_key(const KeyAction& action) {
  const std::optional<ScriptKey> key = session_key(action, pc::now_ns());
  if (!key) return;
  apply_key(action);
  keys_.add_live(*key);
  // What follows depends on the key: the scenes seen after it may come otherwise.
  timeline_.forget_after(pc::now_ns());
}

void SdlWindowHost::type_char(uint8_t ch) {
  type_key({.kind = KeyAction::Kind::kChar, .code = ch});
}

void SdlWindowHost::on_retrace(uint64_t index) {
  // A stop signal, or an output that failed (a full disk, ffmpeg gone): the run
  // ends now rather than after the whole show.
  if (stop_signalled() || capture_.failed()) schedule_.request_end();
  if (seek_.active()) {
    if (!seek_.arrived(pc::now_ns())) {
      // On the way: as fast as it goes, showing and playing nothing.
      capture_.on_retrace(index);
      if (const auto now = std::chrono::steady_clock::now(); now >= next_pump_) {
        SDL_PumpEvents();
        next_pump_ = now + kReplayPumpEvery;
      }
      return;
    }
    capture_.begin_at_next_retrace();
    capture_.on_retrace(index);
    arrive(index);
  } else {
    capture_.on_retrace(index);
  }
  update_position();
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
        if (!paused_) type_key(map_key_up(event.key.keysym.sym, event.key.keysym.mod));
        break;
      case SDL_TEXTINPUT:
        // While paused the program takes no keys.
        if (paused_) break;
        for (const uint8_t ch : map_text(event.text.text, alt_held_)) type_char(ch);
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
  if (!paused_) type_key(map_key_down(key.keysym.sym, key.keysym.mod));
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
  // A jump forward while paused replays first, and the pause goes on where it arrives.
  while (paused_ && !seek_.active()) {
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

bool SdlWindowHost::holds_last_picture() const {
  if (closed_by_window_ || stop_signal_number() != 0) return false;
  if (!pc::end_message().empty()) return true;
  // The credits: the program ended by itself after its last scene.
  return !schedule_.ended_by_host() && timeline_.scene_at(pc::now_ns()) == kCreditsScene;
}

bool SdlWindowHost::hold_last_picture() {
  ended_ = true;
  paused_ = false;
  audio_.fade_out();
  position_.clear();
  update_position();
  drawing_.redraw_all();
  present();
  while (!stop_signalled()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWait_ms) == 0) continue;
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_WINDOWEVENT) drawing_.redraw_all();
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      // The hot keys that still make sense work; any other key closes the window.
      const SDL_Keycode sym = event.key.keysym.sym;
      const HotKey* hot = find_hot_key(sym, event.key.keysym.mod);
      if (hot != nullptr && hot->after_end) {
        (this->*hot->act)();
        if (run_again_) return true;
      } else if (!is_modifier(sym)) {
        return false;
      }
    }
    present();
  }
  return false;
}

std::string SdlWindowHost::finish() {
  schedule_.stop();
  return {};
}

std::string SdlWindowHost::finish_outputs() {
  std::string error = capture_.finish();
  if (error.empty() && !options_.record_keys_path.empty() && !stop_signalled()) {
    error = write_whole_file("key script", options_.record_keys_path, key_script_text(keys_.all()),
                             options_.force);
  }
  return error;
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
  // One configuration for every run of the session (--clock host reads the clock once).
  const pc::MachineConfig config = machine_config(options);
  int code = 0;
  for (;;) {
    try {
      code = run_attached(host, config, program).code;
    } catch (const Restart&) {
      continue;  // a jump back: from power-on again
    }
    // The text screen is one of the run's outputs: a standard output that cannot take
    // it fails the run, and its files keep the names they had.
    if (const int error = host.print_program_end(); error != 0 && !stop_signalled()) {
      // A reader gone from the pipe ends the run as SIGPIPE does.
      if (error == EPIPE) note_broken_pipe();
      if (!stop_signalled()) {
        host.abandon_outputs();
        std::fprintf(stderr, "ironvalve: cannot write the text screen to standard output: %s\n",
                     std::strerror(error));
        return {.status = kHostFailureStatus};
      }
    }
    if (stop_signalled() || !host.holds_last_picture() || !host.hold_last_picture()) break;
  }
  if (options.stats) host.print_stats(clock);
  const std::string error = host.finish_outputs();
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
