// The window's two ways of drawing a frame (the renderer, the surface), each redrawing
// all of it or only the parts that changed.
#include "host/window/window_drawing.h"

namespace host {

WindowDrawing::Presented WindowDrawing::present(const pc::Frame& frame, uint64_t version) {
  Presented result;
  if (!display_.is_open()) return result;
  if (frame.width <= 0 || frame.height <= 0) return result;
  const bool fresh = version != shown_version_;
  shown_version_ = version;
  const bool changed = fresh && take_changed_blocks(last_rgb_, frame.rgb, frame.width, changed_);
  if (!changed && !dirty_ && !read_back_) return result;
  if (display_.use_surface()) {
    draw_on_surface(frame, changed, result);
  } else {
    draw_with_renderer(frame, changed, result);
  }
  dirty_ = false;
  result.drawn = true;
  return result;
}

void WindowDrawing::draw_on_surface(const pc::Frame& frame, bool changed, Presented& result) {
  SDL_Window* window = display_.window();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const Rect rect = letterbox_4x3(surface->w, surface->h);
  if (rect.w <= 0 || rect.h <= 0) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (dirty_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const auto pitch = static_cast<size_t>(surface->pitch);
  const Uint32 format = surface->format->format;
  uint8_t* area = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(rect.y) * pitch +
                  static_cast<size_t>(rect.x) * surface->format->BytesPerPixel;
  // The part of the picture drawn afresh.
  Rect drawn{0, 0, rect.w, rect.h};
  if (changed || dirty_) {
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      if (dirty_) {
        scaler_.scale_into(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h, area, pitch,
                           PixelLayout::kXrgb8888);
      } else {
        drawn = scaler_.update_into(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h,
                                    area, pitch, PixelLayout::kXrgb8888, changed_);
      }
    } else {
      scaler_.scale(frame.rgb.data(), frame.width, frame.height, rect.w, rect.h, scaled_);
      SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB24, scaled_.data(), rect.w * 3, format,
                        area, surface->pitch);
    }
  }
  if (read_back_) {
    read_back_ = false;
    pc::Frame& shown = result.shown.emplace(pc::Frame{rect.w, rect.h, {}});
    shown.rgb.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 3);
    SDL_ConvertPixels(rect.w, rect.h, format, area, surface->pitch, SDL_PIXELFORMAT_RGB24,
                      shown.rgb.data(), rect.w * 3);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (dirty_) {
    SDL_UpdateWindowSurface(window);
  } else if (drawn.w > 0 && drawn.h > 0) {
    const SDL_Rect updated{rect.x + drawn.x, rect.y + drawn.y, drawn.w, drawn.h};
    SDL_UpdateWindowSurfaceRects(window, &updated, 1);
  }
}

void WindowDrawing::draw_with_renderer(const pc::Frame& frame, bool changed, Presented& result) {
  SDL_Renderer* renderer = display_.renderer();
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  const Rect rect = letterbox_4x3(out_w, out_h);
  if (!ensure_textures(frame.width, frame.height, rect)) return;
  if (changed) {
    const Span rows = changed_.row_span();
    const SDL_Rect area{0, rows.first, frame.width, rows.end - rows.first};
    SDL_UpdateTexture(native_.get(), &area,
                      frame.rgb.data() + static_cast<size_t>(rows.first) * frame.width * 3,
                      frame.width * 3);
  }
  const SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
  if (targets()) {
    SDL_SetRenderTarget(renderer, prescaled_.get());
    SDL_RenderCopy(renderer, native_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, targets() ? prescaled_.get() : native_.get(), nullptr, &dst);
  if (read_back_) {
    read_back_ = false;
    pc::Frame shown{rect.w, rect.h, {}};
    shown.rgb.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 3);
    if (SDL_RenderReadPixels(renderer, &dst, SDL_PIXELFORMAT_RGB24, shown.rgb.data(), rect.w * 3) ==
        0) {
      result.shown = std::move(shown);
    }
  }
  SDL_RenderPresent(renderer);
}

bool WindowDrawing::ensure_textures(int native_w, int native_h, const Rect& rect) {
  SDL_Renderer* renderer = display_.renderer();
  if (native_ == nullptr || native_w != native_w_ || native_h != native_h_) {
    native_.reset();  // the old one goes before the new one is made
    native_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    native_w, native_h));
    if (native_ == nullptr) return false;
    SDL_SetTextureScaleMode(native_.get(), targets() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    native_w_ = native_w;
    native_h_ = native_h;
    last_rgb_.clear();
  }
  if (!targets()) return true;
  const PreScale k = prescale_factors(native_w, native_h, rect.w, rect.h);
  const int w = native_w * k.x;
  const int h = native_h * k.y;
  if (prescaled_ == nullptr || w != prescaled_w_ || h != prescaled_h_) {
    prescaled_.reset();
    prescaled_.reset(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h));
    if (prescaled_ == nullptr) {
      targets_failed_ = true;
      SDL_SetTextureScaleMode(native_.get(), SDL_ScaleModeLinear);
      return true;
    }
    SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
    prescaled_w_ = w;
    prescaled_h_ = h;
    dirty_ = true;
  }
  return true;
}

}  // namespace host
