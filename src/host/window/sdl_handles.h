// Owners of the window's SDL handles: a window, renderer or texture is freed when its
// owner goes, and SDL itself is shut down when the session goes.
#pragma once

#include <SDL.h>

#include <memory>

namespace host {

struct SdlDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;

// Shuts SDL down (every subsystem still open) when it goes. Declared before the
// handles it outlives, so that they are freed first.
class SdlSession {
 public:
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() {
    if (SDL_WasInit(0) != 0) SDL_Quit();
  }
};

}  // namespace host
