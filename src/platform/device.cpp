// What a device does by default: nothing when time passes, and no sound.
//
// These bodies stay out of the header on purpose: where the compiler sees them, it
// guesses the do-nothing default at every call of the machine's event loop and tests
// for it before calling the device's own.
#include "platform/device.h"

namespace pc {

void Device::advance(time_ns now_ns) {
  (void)now_ns;
}

time_ns Device::next_event_ns() const {
  return kNever;
}

bool Device::timed() const {
  return false;
}

AudioSource* Device::audio_source() {
  return nullptr;
}

StereoSource* Device::stereo_source() {
  return nullptr;
}

}  // namespace pc
