// Draws the virtual PC's frames into the window at 4:3 with black bars: the whole
// picture when the window changed (a full redraw), otherwise only what changed since
// the last frame shown. Through the renderer (a sharp integer pre-scale in a texture,
// then smooth filtering; the rows that changed) or, without a graphics card, scaled
// here and written straight into the window's surface (the blocks that changed).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/picture/frame_diff.h"
#include "host/picture/frame_scaler.h"
#include "host/picture/letterbox.h"
#include "host/window/sdl_handles.h"
#include "host/window/window_display.h"
#include "platform/vga.h"

namespace host {

class WindowDrawing {
 public:
  explicit WindowDrawing(const WindowDisplay& display) : display_(display) {}

  // The next present draws the whole window afresh (its size or state changed).
  void redraw_all() { dirty_ = true; }
  // The next present also reads back the picture as shown, for a screenshot.
  void read_back_next() { read_back_ = true; }

  struct Presented {
    bool drawn = false;              // something went to the display
    std::optional<pc::Frame> shown;  // the picture as shown, when asked for and readable
  };
  // Shows `frame` if it changed (`version` moves on with every frame rendered afresh),
  // if the window needs a full redraw, or if a read-back is waiting.
  Presented present(const pc::Frame& frame, uint64_t version);

 private:
  void draw_with_renderer(const pc::Frame& frame, bool changed, Presented& result);
  void draw_on_surface(const pc::Frame& frame, bool changed, Presented& result);
  // The frame's texture at its own size and the pre-scaled one for `rect`, made anew
  // when a size changed; false when there is no texture to draw from.
  bool ensure_textures(int native_w, int native_h, const Rect& rect);
  bool targets() const { return display_.render_targets() && !targets_failed_; }

  const WindowDisplay& display_;
  SdlTexturePtr native_;     // the frame at its own size
  SdlTexturePtr prescaled_;  // blown up by integer factors
  int native_w_ = 0, native_h_ = 0, prescaled_w_ = 0, prescaled_h_ = 0;
  bool targets_failed_ = false;  // no pre-scaled texture could be made: draw without
  FrameScaler scaler_;
  std::vector<uint8_t> scaled_;
  std::vector<uint8_t> last_rgb_;
  ChangeMap changed_;           // the blocks changed since last_rgb_
  uint64_t shown_version_ = 0;  // the frame version last looked at
  bool dirty_ = true;
  bool read_back_ = false;
};

}  // namespace host
