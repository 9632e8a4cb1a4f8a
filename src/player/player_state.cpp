// The player's state variables, and their reset to silence and the software mixer.
#include "player/player_state.h"

#include "player/mod_loader.h"
#include "player/sequencer.h"

namespace player {

uint16_t SongPattern = 0;
uint16_t SongPosition = 0;
uint16_t SongRow = 0;
uint16_t Speed = 0;
uint16_t MasterVolume = 0;

PlayerState state{};
const int8_t kSilence[65536] = {};

void ResetPlayer() {
  SongPattern = 0;
  SongPosition = 0;
  SongRow = 0;
  Speed = 0;
  MasterVolume = 0;
  state = PlayerState{};
  for (SampleInfo& s : state.Samples) s.sampleData = kSilence;
  for (ChannelState& c : state.Channels) c.sampleData = kSilence;
  TickOutput = &kMixerTickOps;
  UseSampleStore(kHeapSampleStore);
}

}  // namespace player
