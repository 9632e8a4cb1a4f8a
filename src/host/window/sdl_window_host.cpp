#include "host/window/sdl_window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/capture/capture.h"
#include "host/capture/png_writer.h"
#include "host/host_schedule.h"
#include "host/picture/frame_scaler.h"
#include "host/picture/letterbox.h"
#include "host/program_runner.h"
#include "host/run_stats.h"
#include "host/speakers/sdl_audio.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/usage_error.h"
#include "host/window/audio_pacer.h"
#include "host/window/frame_diff.h"
#include "host/window/sdl_keys.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The window is --scale times this (4:3, the monitor's shape).
constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 240;
// While paused or after the program ended, how long the window waits for an event
// before it looks at the signals again.
constexpr int kIdleWait_ms = 50;
constexpr double kFramePeriod_s = 1000.0 / static_cast<double>(pc::kRefreshMilliHz);
// How many times a frame waits for the audio queue to come under its limit, at most.
constexpr int kMostLimitWaits = 8;

// A file name in the current folder that does not exist yet: PREFIX-DATE-TIME[-N]SUFFIX.
std::string fresh_name(const std::string& what, const std::string& extension) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = "ironvalve-" + std::string(stamp) + (what.empty() ? "" : "-" + what);
  std::string name = base + extension;
  for (int n = 2; std::filesystem::exists(name); ++n) {
    name = base + "-" + std::to_string(n) + extension;
  }
  return name;
}

class SdlWindowHost : public AttachedHost {
 public:
  SdlWindowHost(const Options& options, std::vector<ScriptKey> keys)
      : options_(options),
        capture_(options, true),
        schedule_(std::move(keys), options.until_ns),
        fullscreen_(options.fullscreen) {}
  ~SdlWindowHost() override { close_display(); }

  // "" when the window is open.
  std::string open_display();
  std::string open_outputs() { return capture_.open(); }
  void start() override;
  std::string finish() override;
  void print_stats(const RunClock& clock) const;
  bool closed_by_window() const { return closed_by_window_; }
  // After the program ended with a run-time error: its last picture stays, as the
  // screen of a DOS machine would, until a key or the window's close.
  void hold_last_picture();

  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override { capture_.on_trace(line); }

 private:
  void close_display();
  void handle_events();
  void handle_key_down(const SDL_KeyboardEvent& key);
  void pace();
  void present();
  void screenshot_raw();
  void save_shown_screenshot(int width, int height, const std::vector<uint8_t>& rgb);
  void toggle_recording();
  void toggle_pause();
  void toggle_fullscreen();
  // The title bar: the name and the states (recording, paused, full screen, ended).
  void update_title();
  // While paused: events only, until the pause ends or the run is to end.
  void wait_while_paused();
  bool ensure_textures(int native_w, int native_h, const Rect& rect);
  void draw_with_renderer(const pc::Frame& frame, bool changed);
  void draw_on_surface(const pc::Frame& frame, bool changed);
  // The source rows that changed since the last frame shown, as [first, end).
  RowSpan changed_span() const;
  bool create_window();

  Options options_;
  Capture capture_;
  HostSchedule schedule_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* native_ = nullptr;     // the frame at its own size
  SDL_Texture* prescaled_ = nullptr;  // blown up by integer factors
  int native_w_ = 0, native_h_ = 0, prescaled_w_ = 0, prescaled_h_ = 0;
  bool targets_ = false;
  // Without a graphics card (software OpenGL) the picture is scaled here and drawn
  // straight into the window's surface, which costs far less.
  bool use_surface_ = false;
  std::string display_path_;
  FrameScaler scaler_;
  std::vector<uint8_t> scaled_;
  SdlAudio audio_;
  bool fullscreen_ = false;
  bool paused_ = false;
  bool ended_ = false;
  bool alt_held_ = false;
  bool dirty_ = true;
  bool shot_shown_pending_ = false;
  bool closed_by_window_ = false;
  std::vector<uint8_t> last_rgb_;
  std::vector<uint8_t> changed_rows_;  // per source row: changed since last_rgb_
  uint64_t shown_version_ = 0;         // the capture's frame version last looked at

  // Pacing: when each retrace is due on the wall clock.
  AudioPacer pacer_;
  pc::time_ns last_vt_ = 0;
  Clock::time_point last_retrace_wall_;
  bool seen_retrace_ = false;

  // --stats (frames presented: unchanged frames are not presented again)
  uint64_t frames_presented_ = 0;
  uint64_t frames_missed_ = 0;
  double queue_sum_ms_ = 0;
  uint64_t queue_samples_ = 0;
  double queue_max_ms_ = 0;
};

bool SdlWindowHost::create_window() {
  window_ = SDL_CreateWindow("Ironvalve", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * options_.scale, kBaseHeight * options_.scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  update_title();
  return true;
}

// Whether the renderer draws through an OpenGL that runs on the processor.
bool software_opengl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  const std::string name = info.name != nullptr ? info.name : "";
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* text = get_string(kGlRenderer);
  if (text == nullptr) return false;
  const std::string gl = reinterpret_cast<const char*>(text);
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software") != std::string::npos;
}

std::string SdlWindowHost::open_display() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((driver == nullptr || *driver == 0) && (x11 == nullptr || *x11 == 0) &&
      (wayland == nullptr || *wayland == 0)) {
    return "no DISPLAY or WAYLAND_DISPLAY";
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return SDL_GetError();
  if (!create_window()) return SDL_GetError();
  renderer_ =
      SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr || software_opengl(renderer_)) {
    // No graphics card: a fresh window without OpenGL, drawn through its surface.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_DestroyWindow(window_);
    // The surface goes straight to the display, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!create_window()) return SDL_GetError();
    if (SDL_GetWindowSurface(window_) == nullptr) return SDL_GetError();
    use_surface_ = true;
    display_path_ = "window surface";
  } else {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    display_path_ = std::string("renderer ") + (info.name != nullptr ? info.name : "?");
    targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  }
  SDL_StartTextInput();
  if (const std::string error = audio_.open(kSpeakerRate_hz); !error.empty()) {
    std::fprintf(stderr, "ironvalve: no sound (%s); pacing by the wall clock\n", error.c_str());
  }
  return {};
}

void SdlWindowHost::close_display() {
  audio_.close();
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (native_ != nullptr) SDL_DestroyTexture(native_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  prescaled_ = native_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (SDL_WasInit(0) != 0) SDL_Quit();
}

void SdlWindowHost::start() {
  // Full screen once the window is shown (a window created full screen keeps its
  // size on some window systems).
  if (fullscreen_) {
    SDL_PumpEvents();
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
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
  pace();
  audio_.add(capture_.audio());
  present();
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
        dirty_ = true;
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
  const KeyAction action = map_key_down(key.keysym.sym, key.keysym.mod);
  switch (action.kind) {
    case KeyAction::Kind::kFullscreen:
      if (key.repeat == 0) toggle_fullscreen();
      break;
    case KeyAction::Kind::kPause:
      if (key.repeat == 0) toggle_pause();
      break;
    case KeyAction::Kind::kScreenshotRaw:
      if (key.repeat == 0) screenshot_raw();
      break;
    case KeyAction::Kind::kScreenshotShown:
      if (key.repeat == 0) {
        shot_shown_pending_ = true;
        dirty_ = true;
      }
      break;
    case KeyAction::Kind::kRecord:
      if (key.repeat == 0) toggle_recording();
      break;
    default:
      if (!paused_) apply_key(action);
      break;
  }
}

void SdlWindowHost::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  dirty_ = true;
  update_title();
}

void SdlWindowHost::toggle_pause() {
  paused_ = !paused_;
  if (paused_) audio_.fade_out();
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
  pacer_ = AudioPacer(pacer_.settings());
  seen_retrace_ = false;
}

void SdlWindowHost::update_title() {
  if (window_ == nullptr) return;
  std::string states;
  const auto add = [&states](const char* state) {
    states += states.empty() ? " - " : ", ";
    states += state;
  };
  if (capture_.recording()) add("recording");
  if (paused_) add("paused");
  if (fullscreen_) add("full screen");
  if (ended_) add("ended, any key closes");
  SDL_SetWindowTitle(window_, ("Ironvalve" + states).c_str());
}

void SdlWindowHost::hold_last_picture() {
  ended_ = true;
  paused_ = false;
  audio_.fade_out();
  update_title();
  dirty_ = true;
  present();
  while (!stop_signalled()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWait_ms) == 0) continue;
    if (event.type == SDL_QUIT) return;
    if (event.type == SDL_WINDOWEVENT) dirty_ = true;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      const SDL_Keycode sym = event.key.keysym.sym;
      const bool modifier = sym == SDLK_LALT || sym == SDLK_RALT || sym == SDLK_LCTRL ||
                            sym == SDLK_RCTRL || sym == SDLK_LSHIFT || sym == SDLK_RSHIFT ||
                            sym == SDLK_LGUI || sym == SDLK_RGUI;
      const KeyAction action = map_key_down(sym, event.key.keysym.mod);
      if (action.kind == KeyAction::Kind::kFullscreen) {
        toggle_fullscreen();
      } else if (action.kind == KeyAction::Kind::kScreenshotRaw) {
        screenshot_raw();
      } else if (action.kind == KeyAction::Kind::kScreenshotShown) {
        shot_shown_pending_ = true;
      } else if (!modifier) {
        return;
      }
    }
    present();
  }
}

void SdlWindowHost::pace() {
  const pc::time_ns vt = pc::now_ns();
  const double added_ms =
      static_cast<double>(capture_.audio().size() / 2) * 1000.0 / kSpeakerRate_hz;
  const std::optional<double> queue_ms =
      audio_.is_open() ? std::optional<double>(audio_.queued_ms()) : std::nullopt;
  const auto since_epoch = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  };
  const int64_t due_ns =
      pacer_.due_ns(vt - last_vt_, since_epoch(Clock::now()), queue_ms, added_ms);
  last_vt_ = vt;
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(due_ns)));
  // The device may have taken less than the schedule expected (its thread held up):
  // the queue still never passes its limit, though the wait is bounded.
  const double limit_ms = pacer_.settings().limit_ms;
  for (int wait = 0; audio_.is_open() && wait < kMostLimitWaits; ++wait) {
    const double over_ms = audio_.queued_ms() + added_ms - limit_ms;
    if (over_ms <= 0) break;
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(over_ms * 1000) + 500));
  }
  if (audio_.is_open()) {
    const double queued_ms = audio_.queued_ms() + added_ms;
    queue_sum_ms_ += queued_ms;
    queue_max_ms_ = std::max(queue_max_ms_, queued_ms);
    ++queue_samples_;
  }
  // Two frame periods or more since the last retrace: the frames between were never
  // shown in time.
  const Clock::time_point now = Clock::now();
  if (seen_retrace_) {
    const double gap =
        std::chrono::duration<double>(now - last_retrace_wall_).count() / kFramePeriod_s;
    if (gap >= 2) frames_missed_ += static_cast<uint64_t>(gap) - 1;
  }
  seen_retrace_ = true;
  last_retrace_wall_ = now;
}

bool SdlWindowHost::ensure_textures(int native_w, int native_h, const Rect& rect) {
  if (native_ == nullptr || native_w != native_w_ || native_h != native_h_) {
    if (native_ != nullptr) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                native_w, native_h);
    if (native_ == nullptr) return false;
    SDL_SetTextureScaleMode(native_, targets_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    native_w_ = native_w;
    native_h_ = native_h;
    last_rgb_.clear();
  }
  if (!targets_) return true;
  const PreScale k = prescale_factors(native_w, native_h, rect.w, rect.h);
  const int w = native_w * k.x;
  const int h = native_h * k.y;
  if (prescaled_ == nullptr || w != prescaled_w_ || h != prescaled_h_) {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (prescaled_ == nullptr) {
      targets_ = false;
      SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
      return true;
    }
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    prescaled_w_ = w;
    prescaled_h_ = h;
    dirty_ = true;
  }
  return true;
}

void SdlWindowHost::present() {
  if (renderer_ == nullptr && !use_surface_) return;
  const pc::Frame& frame = capture_.frame();
  if (frame.width <= 0 || frame.height <= 0) return;
  const bool fresh = capture_.frame_version() != shown_version_;
  shown_version_ = capture_.frame_version();
  const bool changed =
      fresh && diff_rows(last_rgb_, frame.rgb, static_cast<size_t>(frame.width) * 3, changed_rows_);
  if (!changed && !dirty_ && !shot_shown_pending_) return;
  if (changed) last_rgb_ = frame.rgb;
  if (use_surface_) {
    draw_on_surface(frame, changed);
  } else {
    draw_with_renderer(frame, changed);
  }
  dirty_ = false;
  ++frames_presented_;
}

void SdlWindowHost::draw_on_surface(const pc::Frame& frame, bool changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const Rect rect = letterbox_4x3(surface->w, surface->h);
  if (rect.w <= 0 || rect.h <= 0) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (dirty_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  const auto pitch = static_cast<size_t>(surface->pitch);
  const Uint32 format = surface->format->format;
  // The rows of the window drawn afresh.
  RowSpan drawn{0, rect.h};
  if (changed || dirty_) {
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      uint8_t* area =
          pixels + static_cast<size_t>(rect.y) * pitch + static_cast<size_t>(rect.x) * 4;
      if (dirty_) {
        scaler_.scale_into(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h, area, pitch,
                           PixelLayout::kXrgb8888);
      } else {
        drawn = scaler_.update_into(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h,
                                    area, pitch, PixelLayout::kXrgb8888, changed_rows_);
      }
    } else {
      scaler_.scale(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h, scaled_);
      SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB24, scaled_.data(), rect.w * 3, format,
                        pixels + static_cast<size_t>(rect.y) * pitch +
                            static_cast<size_t>(rect.x) * surface->format->BytesPerPixel,
                        surface->pitch);
    }
  }
  if (shot_shown_pending_) {
    shot_shown_pending_ = false;
    std::vector<uint8_t> rgb(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 3);
    SDL_ConvertPixels(rect.w, rect.h, format,
                      pixels + static_cast<size_t>(rect.y) * pitch +
                          static_cast<size_t>(rect.x) * surface->format->BytesPerPixel,
                      surface->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), rect.w * 3);
    save_shown_screenshot(rect.w, rect.h, rgb);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (dirty_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!drawn.empty()) {
    const SDL_Rect area{rect.x, rect.y + drawn.first, rect.w, drawn.end - drawn.first};
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
}

void SdlWindowHost::draw_with_renderer(const pc::Frame& frame, bool changed) {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect rect = letterbox_4x3(out_w, out_h);
  if (!ensure_textures(frame.width, frame.height, rect)) return;
  if (changed) {
    const RowSpan rows = changed_span();
    const SDL_Rect area{0, rows.first, frame.width, rows.end - rows.first};
    SDL_UpdateTexture(native_, &area,
                      frame.rgb.data() + static_cast<size_t>(rows.first) * frame.width * 3,
                      frame.width * 3);
  }
  const SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
  if (targets_) {
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, targets_ ? prescaled_ : native_, nullptr, &dst);
  if (shot_shown_pending_) {
    shot_shown_pending_ = false;
    std::vector<uint8_t> rgb(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 3);
    if (SDL_RenderReadPixels(renderer_, &dst, SDL_PIXELFORMAT_RGB24, rgb.data(), rect.w * 3) == 0) {
      save_shown_screenshot(rect.w, rect.h, rgb);
    }
  }
  SDL_RenderPresent(renderer_);
}

RowSpan SdlWindowHost::changed_span() const {
  RowSpan span{static_cast<int>(changed_rows_.size()), 0};
  for (int r = 0; r < static_cast<int>(changed_rows_.size()); ++r) {
    if (changed_rows_[static_cast<size_t>(r)] == 0) continue;
    span.first = std::min(span.first, r);
    span.end = r + 1;
  }
  return span.empty() ? RowSpan{} : span;
}

void SdlWindowHost::save_shown_screenshot(int width, int height, const std::vector<uint8_t>& rgb) {
  const std::string name = fresh_name("shown", ".png");
  if (write_png(name, width, height, rgb)) {
    std::fprintf(stderr, "ironvalve: screenshot %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "ironvalve: cannot write screenshot %s\n", name.c_str());
  }
}

void SdlWindowHost::screenshot_raw() {
  const pc::Frame& frame = capture_.frame();
  const std::string name = fresh_name("raw", ".png");
  if (write_png(name, frame.width, frame.height, frame.rgb)) {
    std::fprintf(stderr, "ironvalve: screenshot %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "ironvalve: cannot write screenshot %s\n", name.c_str());
  }
}

void SdlWindowHost::toggle_recording() {
  if (capture_.recording()) {
    const std::string error = capture_.stop_video();
    std::fprintf(stderr, "ironvalve: %s\n", error.empty() ? "recording stopped" : error.c_str());
    update_title();
    return;
  }
  const std::string name = fresh_name("", ".mp4");
  const std::string error = capture_.start_video(name);
  std::fprintf(stderr, "ironvalve: %s\n",
               error.empty() ? ("recording to " + name).c_str() : error.c_str());
  update_title();
}

std::string SdlWindowHost::finish() {
  schedule_.stop();
  return capture_.finish();
}

void SdlWindowHost::print_stats(const RunClock& clock) const {
  const double virtual_s = static_cast<double>(pc::now_ns()) / 1e9;
  std::fprintf(stderr,
               "ironvalve: frames presented %llu, frames missed %llu, audio underruns %llu, "
               "audio queue average %.1f ms (max %.1f ms), CPU %.1f ms per virtual s "
               "(%.2f %% of one core), %.3f virtual s in %.3f wall s, %s\n",
               static_cast<unsigned long long>(frames_presented_),
               static_cast<unsigned long long>(frames_missed_),
               static_cast<unsigned long long>(audio_.underruns()),
               queue_samples_ > 0 ? queue_sum_ms_ / static_cast<double>(queue_samples_) : 0.0,
               queue_max_ms_, virtual_s > 0 ? clock.cpu_seconds() * 1000 / virtual_s : 0.0,
               virtual_s > 0 ? clock.cpu_seconds() * 100 / virtual_s : 0.0, virtual_s,
               clock.wall_seconds(), display_path_.c_str());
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
