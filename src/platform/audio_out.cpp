// The speakers' sources: whatever the machine's devices send to them.
#include "platform/audio_out.h"

#include "platform/machine.h"

namespace pc {

std::vector<AudioSource*> audio_sources() {
  std::vector<AudioSource*> sources;
  for (const auto& device : machine().devices()) {
    if (AudioSource* source = device->audio_source()) sources.push_back(source);
  }
  return sources;
}

std::vector<StereoSource*> stereo_sources() {
  std::vector<StereoSource*> sources;
  for (const auto& device : machine().devices()) {
    if (StereoSource* source = device->stereo_source()) sources.push_back(source);
  }
  return sources;
}

}  // namespace pc
