// The sound devices of the machine as configured, and what they send to the speakers.
#include "platform/sound_devices.h"

#include "platform/audio_out.h"
#include "platform/gus.h"
#include "platform/sound_device_parts.h"
#include "platform/subsystems.h"

namespace pc {

void reset_sound_devices(const MachineConfig& config) {
  reset_sb_dsp(config);
  reset_port_dac(config);
  reset_gus_card(config);
}

std::vector<AudioSource*> audio_sources() {
  std::vector<AudioSource*> sources;
  if (AudioSource* sb = sb_audio_source()) sources.push_back(sb);
  if (AudioSource* dac = port_dac_audio_source()) sources.push_back(dac);
  return sources;
}

std::vector<StereoSource*> stereo_sources() {
  std::vector<StereoSource*> sources;
  if (StereoSource* gus = gus_stereo_source()) sources.push_back(gus);
  return sources;
}

}  // namespace pc
