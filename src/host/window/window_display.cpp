// The window on the display: the no-display check, the window, and the choice between
// a renderer and the window's surface.
#include "host/window/window_display.h"

#include <cstdlib>

namespace host {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0;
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

}  // namespace

std::string window_title(const WindowStates& states) {
  std::string told;
  const auto add = [&told](const char* state) {
    told += told.empty() ? " - " : ", ";
    told += state;
  };
  const std::string position = states.position.empty() ? "" : " - " + states.position;
  if (states.recording) add("recording");
  if (states.paused) add("paused");
  if (states.fullscreen) add("full screen");
  if (states.ended) add("ended, any key closes");
  return "Ironvalve" + position + told;
}

bool WindowDisplay::create_window(int width, int height, const std::string& title) {
  window_.reset(SDL_CreateWindow("Ironvalve", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                 height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (window_ == nullptr) return false;
  set_title(title);
  return true;
}

std::string WindowDisplay::open(int width, int height, const std::string& title) {
  if (!is_set("SDL_VIDEODRIVER") && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY")) {
    return "no DISPLAY or WAYLAND_DISPLAY";
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return SDL_GetError();
  if (!create_window(width, height, title)) return SDL_GetError();
  renderer_.reset(
      SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
  if (renderer_ == nullptr || software_opengl(renderer_.get())) {
    // No graphics card: a fresh window without OpenGL, drawn through its surface.
    renderer_.reset();
    window_.reset();
    // The surface goes straight to the display, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!create_window(width, height, title)) return SDL_GetError();
    if (SDL_GetWindowSurface(window_.get()) == nullptr) return SDL_GetError();
    use_surface_ = true;
    path_ = "window surface";
  } else {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    path_ = std::string("renderer ") + (info.name != nullptr ? info.name : "?");
    render_targets_ = SDL_RenderTargetSupported(renderer_.get()) == SDL_TRUE;
  }
  SDL_StartTextInput();
  return {};
}

void WindowDisplay::set_title(const std::string& title) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void WindowDisplay::set_fullscreen(bool fullscreen) {
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace host
