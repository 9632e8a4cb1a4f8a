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

namespace {

// The sequencer's counters and the song's place, paired with where a snapshot keeps
// them: one list for taking and for restoring. `move(kept, live)` copies one way.
template <typename Snapshot, typename Move>
void EachCounter(Snapshot& snapshot, Move move) {
  move(snapshot.rowOffset, state.RowOffset);
  move(snapshot.tick, state.Tick);
  move(snapshot.savedSpeed, state.SavedSpeed);
  move(snapshot.speedRestorePending, state.SpeedRestorePending);
  move(snapshot.tickCountdown, state.TickCountdown);
  move(snapshot.samplesPerTick, state.SamplesPerTick);
  move(snapshot.currentCell, state.CurrentCell);
  move(snapshot.songPattern, SongPattern);
  move(snapshot.songPosition, SongPosition);
  move(snapshot.songRow, SongRow);
  move(snapshot.speed, Speed);
  move(snapshot.masterVolume, MasterVolume);
}

}  // namespace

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
  EachCounter(snapshot, [](auto& kept, const auto& live) { kept = live; });
  return snapshot;
}

void RestorePlaybackSnapshot(const PlaybackSnapshot& snapshot) {
  for (int ch = 0; ch < kChannels; ++ch) {
    ChannelState& c = state.Channels[ch];
    c = snapshot.channels[ch];
    const int sample = snapshot.channelSample[ch];
    c.sampleData = sample < 0 ? kSilence : state.Samples[sample].sampleData;
  }
  EachCounter(snapshot, [](const auto& kept, auto& live) { live = kept; });
}

}  // namespace player
