// The player's state: the loaded module, the period-to-step table, the four channels
// and the playback variables that the demo driver reads to time its scenes.
#pragma once

#include <cstdint>

namespace player {

// All 16-bit, 0 at program start. The player's interrupt writes the first four;
// without sound the scene script writes SongPattern and SongPosition itself.
extern uint16_t SongPattern;
extern uint16_t SongPosition;
extern uint16_t SongRow;
extern uint16_t Speed;
extern uint16_t MasterVolume;

inline constexpr int kChannels = 4;
inline constexpr int kSampleSlots = 31;
inline constexpr int kOrderEntries = 128;
// Every value an order entry can hold has a slot, so any order names a pattern.
inline constexpr int kPatternSlots = 256;
inline constexpr int kRowsPerPattern = 64;
inline constexpr uint32_t kPatternBytes = 1024;
inline constexpr int kPeriods = 1024;  // StepTable covers periods 0..1023

// One pattern cell as the sequencer reads it (converted in place by the loader).
struct PatternCell {
  uint8_t sample;  // 0 none, 1..31
  uint8_t note;    // 0 none, 1..36
  uint8_t effect;  // 0..15
  uint8_t param;   // 0..255
};

struct SampleInfo {
  uint16_t length;      // bytes to play (the loop end for a looped sample)
  uint16_t loopStart;   // bytes
  uint16_t loopLength;  // bytes
  uint8_t finetune;     // PeriodTable row 0..15
  uint8_t volume;       // default volume 0..64
  uint8_t looped;
  // The sample's bytes; at least `length` of them can be read. Points at silence
  // when the sample has no data.
  const int8_t* sampleData;
  uint32_t dramStart, dramLoopStart, dramEnd;  // UltraSound memory addresses
  uint16_t dataLength;  // bytes in sampleData (beyond a loop's end too); 0 without data
};

struct ChannelState {
  const int8_t* sampleData;  // never null: silence when no sample plays
  // Each 16.16 pair holds its fraction first, so that the mixer, which works on the
  // pair as one 32-bit number, reads and writes it in one access.
  uint16_t posFrac;  // 16.16 play position
  uint16_t pos;
  uint16_t stepFrac;  // 16.16 advance per output sample
  uint16_t stepInt;
  uint16_t endPos;
  uint16_t dataLength;  // bytes in sampleData: the mixer reads silence from here on
  uint16_t mixVolume;   // low byte used by the mixer as a signed factor
  uint8_t active;
  int16_t volume;
  int16_t period;
  uint16_t note;    // 0..35
  uint16_t sample;  // SampleInfo index 0..30
  uint16_t lastSample;
  int16_t portaTarget;
  uint16_t portaSpeed;
  uint16_t vibratoPos, tremoloPos;
  uint16_t vibratoSpeed, vibratoDepth, tremoloSpeed, tremoloDepth;
  uint16_t loopRow;
  int16_t loopCount;
};

// Two parallel arrays indexed by period: the 16.16 step per output sample.
struct StepTableData {
  uint16_t stepInt[kPeriods];
  uint16_t stepFrac[kPeriods];
};

// Called at every row tick (inside the sample interrupt), after the row advance;
// `orderStarted` is true when the row is the first one played of a new order.
using RowTickHook = void (*)(bool orderStarted);

struct PlayerState {
  // ---- the loaded module ----
  uint16_t SampleCount;  // 15 or 31
  uint8_t SongLength;
  uint8_t OrderTable[kOrderEntries];
  uint8_t MaxPattern;
  PatternCell* Patterns[kPatternSlots];  // 64 rows x 4 cells each, or null
  SampleInfo Samples[kSampleSlots];

  // ---- periods to mixer steps at the mixing rate ----
  StepTableData StepTable;

  // ---- playback ----
  ChannelState Channels[kChannels];
  uint16_t RowOffset;  // SongRow * 16: byte offset of the row in its pattern
  uint16_t Tick;
  uint16_t SavedSpeed;
  uint16_t SpeedRestorePending;
  uint16_t TickCountdown;
  uint16_t SamplesPerTick;
  uint16_t BaseSamplesPerTick;
  PatternCell CurrentCell;

  RowTickHook rowTickHook;  // null unless a host watches the rows
};

extern PlayerState state;

// 64 KB of zero bytes: the data of a channel or sample with nothing to play.
extern const int8_t kSilence[65536];

// Everything back to program start: no module, silent channels, variables 0.
void ResetPlayer();

// Where play stands at one moment: the channels, the tick and row counters and the
// playback variables; the module is not part of it. Put back on the same module,
// loaded for the same output, play goes on from that moment as it did then, even
// when the module has been loaded again since (the channels name their sample data
// by sample, not by address).
struct PlaybackSnapshot {
  ChannelState channels[kChannels];
  int8_t channelSample[kChannels];  // the sample whose data plays; -1 silence
  uint16_t rowOffset, tick, savedSpeed, speedRestorePending, tickCountdown, samplesPerTick;
  PatternCell currentCell;
  uint16_t songPattern, songPosition, songRow, speed, masterVolume;
};
PlaybackSnapshot TakePlaybackSnapshot();
void RestorePlaybackSnapshot(const PlaybackSnapshot& snapshot);

}  // namespace player
