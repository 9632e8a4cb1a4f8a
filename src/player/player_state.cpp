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

PlaybackSnapshot TakePlaybackSnapshot() {
  PlaybackSnapshot snapshot{};
  for (int ch = 0; ch < kChannels; ++ch) {
    const ChannelState& c = state.Channels[ch];
    snapshot.channels[ch] = c;
    snapshot.channelSample[ch] = -1;
    for (int i = 0; i < kSampleSlots; ++i) {
      if (c.sampleData == state.Samples[i].sampleData && c.sampleData != kSilence) {
        snapshot.channelSample[ch] = static_cast<int8_t>(i);
        break;
      }
    }
  }
  snapshot.rowOffset = state.RowOffset;
  snapshot.tick = state.Tick;
  snapshot.savedSpeed = state.SavedSpeed;
  snapshot.speedRestorePending = state.SpeedRestorePending;
  snapshot.tickCountdown = state.TickCountdown;
  snapshot.samplesPerTick = state.SamplesPerTick;
  snapshot.currentCell = state.CurrentCell;
  snapshot.songPattern = SongPattern;
  snapshot.songPosition = SongPosition;
  snapshot.songRow = SongRow;
  snapshot.speed = Speed;
  snapshot.masterVolume = MasterVolume;
  return snapshot;
}

void RestorePlaybackSnapshot(const PlaybackSnapshot& snapshot) {
  for (int ch = 0; ch < kChannels; ++ch) {
    ChannelState& c = state.Channels[ch];
    c = snapshot.channels[ch];
    const int sample = snapshot.channelSample[ch];
    c.sampleData = sample < 0 ? kSilence : state.Samples[sample].sampleData;
  }
  state.RowOffset = snapshot.rowOffset;
  state.Tick = snapshot.tick;
  state.SavedSpeed = snapshot.savedSpeed;
  state.SpeedRestorePending = snapshot.speedRestorePending;
  state.TickCountdown = snapshot.tickCountdown;
  state.SamplesPerTick = snapshot.samplesPerTick;
  state.CurrentCell = snapshot.currentCell;
  SongPattern = snapshot.songPattern;
  SongPosition = snapshot.songPosition;
  SongRow = snapshot.songRow;
  Speed = snapshot.speed;
  MasterVolume = snapshot.masterVolume;
}

}  // namespace player
