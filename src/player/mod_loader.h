// Reads a four-channel MOD file into the form the sequencer plays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "player/player_state.h"

namespace player {

// The most bytes of one sample the software mixer keeps: its play position has 16
// bits, so the rest of a longer sample is skipped.
inline constexpr uint32_t kMaxSampleBytes = 65535;

// A sample header as the file gives it, lengths already in bytes (up to 17 bits).
struct SampleHeader {
  uint32_t length;
  uint32_t loopStart;
  uint32_t loopLength;
  uint8_t finetune;
  uint8_t volume;
};

// Where the samples' bytes go while a module loads. By default into heap blocks for
// the software mixer; an output device with memory of its own installs another store
// when it is opened.
struct SampleStore {
  // Before the first sample, with the bytes all samples' headers name; false refuses
  // the module.
  bool (*begin)(uint32_t totalBytes);
  // Takes one sample's h.length bytes from the file position and fills the slot's
  // length, loop and data fields (finetune and volume are already set). False refuses
  // the module.
  bool (*store)(pc::FileHandle f, const SampleHeader& h, SampleInfo& s);
  // After the last sample was taken.
  void (*end)();
};

// The store of the software mixer.
extern const SampleStore kHeapSampleStore;

// The store LoadModule uses from now on (ResetPlayer goes back to kHeapSampleStore).
void UseSampleStore(const SampleStore& store);

// Loads the module file `name` from the current directory into `state` (patterns and
// sample data in heap blocks). False when the file is missing, is not a four-channel
// module, has no song, or the heap cannot hold it; a file cut short ends the program
// with a run-time error.
bool LoadModule(const std::string& name);

}  // namespace player
