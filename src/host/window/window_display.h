// The window on the display: SDL's video, the window, and how it is drawn (through a
// renderer, or straight into the window's surface where OpenGL runs on the
// processor); and whether there is a display to open at all.
#pragma once

#include <SDL.h>

#include <string>

#include "host/window/sdl_handles.h"

namespace host {

// What the title bar tells besides the program's name.
struct WindowStates {
  std::string position;  // where the show stands ("1:27 printer"), or ""
  bool recording = false;
  bool paused = false;
  bool fullscreen = false;
  bool ended = false;  // the program ended; its last picture is held
};

// "Ironvalve", then " - " and where the show stands, then " - " and the states that
// apply, in this order: "Ironvalve - 1:27 printer - recording, paused, full screen",
// "Ironvalve - 2:32 credits - ended, any key closes"; without a position "Ironvalve -
// paused".
std::string window_title(const WindowStates& states);

class WindowDisplay {
 public:
  // Opens a window of `width` x `height` with `title`; "" when it is open, else why
  // not (no DISPLAY or WAYLAND_DISPLAY, or SDL's reason), and the caller falls back
  // to rendering without a window.
  std::string open(int width, int height, const std::string& title);
  bool is_open() const { return renderer_ != nullptr || use_surface_; }

  SDL_Window* window() const { return window_.get(); }
  // nullptr when the picture goes through the window's surface.
  SDL_Renderer* renderer() const { return renderer_.get(); }
  bool use_surface() const { return use_surface_; }
  // Whether the renderer can draw into textures (for the sharp pre-scale).
  bool render_targets() const { return render_targets_; }
  // How the picture reaches the display, for --stats: "renderer NAME" or "window surface".
  const std::string& path() const { return path_; }

  void set_title(const std::string& title);
  void set_fullscreen(bool fullscreen);

 private:
  bool create_window(int width, int height, const std::string& title);

  SdlSession session_;  // first: SDL shuts down after the handles below are freed
  SdlWindowPtr window_;
  SdlRendererPtr renderer_;
  bool use_surface_ = false;
  bool render_targets_ = false;
  std::string path_;
};

}  // namespace host
