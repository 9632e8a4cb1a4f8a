// The 4:3 rectangle in a window and the sharp pre-scale factors.
#include "host/picture/letterbox.h"

#include <algorithm>

namespace host {

Rect letterbox_4x3(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // Wider than 4:3: full height; otherwise full width.
  if (static_cast<long long>(width) * 3 >= static_cast<long long>(height) * 4) {
    const int w = static_cast<int>(static_cast<long long>(height) * 4 / 3);
    return {(width - w) / 2, 0, w, height};
  }
  const int h = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  return {0, (height - h) / 2, width, h};
}

PreScale prescale_factors(int native_w, int native_h, int target_w, int target_h, int max_factor) {
  const auto factor = [&](int native, int target) {
    if (native <= 0 || target <= native) return 1;
    return std::clamp((target + native - 1) / native, 1, max_factor);
  };
  return {factor(native_w, target_w), factor(native_h, target_h)};
}

}  // namespace host
