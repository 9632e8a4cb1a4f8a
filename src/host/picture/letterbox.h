// Where a 4:3 picture goes in a window of any size, and how it is scaled there: a
// sharp integer pre-scale first, then smooth filtering to the final size.
#pragma once

namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle inside width x height, centred (bars left and right, or
// above and below).
Rect letterbox_4x3(int width, int height);

struct PreScale {
  int x = 1, y = 1;
  bool operator==(const PreScale&) const = default;
};

// Integer factors per axis: the smallest that make the native picture at least as
// large as the target, so the smooth filter only ever shrinks a little and the
// pixel edges stay sharp. At least 1, and at most max_factor.
PreScale prescale_factors(int native_w, int native_h, int target_w, int target_h,
                          int max_factor = 8);

}  // namespace host
