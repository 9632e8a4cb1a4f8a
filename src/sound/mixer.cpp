// Mixing the four channels into one 8-bit sample, and the timer handlers that send it to the
// port DAC or the Sound Blaster.
#include "sound/mixer.h"

#include "platform/machine.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "sound/dsp.h"
#include "sound/pic_ports.h"
#include "sound/sound_state.h"

namespace sound {

namespace {

// Mixes channel `ch` into `sum` and advances it. A position at or past endPos (a sample
// offset, the loop start of a sample that tone portamento switched to) is mixed once
// before SampleEnd takes over: from the sample's data while the data reaches that
// far (a loop may end before the data does), as silence beyond the data.
template <int ch>
inline void MixChannel(uint16_t& sum) {
  player::ChannelState& c = player::state.Channels[ch];
  // The pairs as 16.16 numbers, each put together from its two halves (which lie side
  // by side, so this is one load each).
  const uint32_t position = (static_cast<uint32_t>(c.pos) << 16) | c.posFrac;
  const uint32_t step = (static_cast<uint32_t>(c.stepInt) << 16) | c.stepFrac;
  const uint16_t index = static_cast<uint16_t>(position >> 16);
  const int8_t value = index < c.dataLength ? c.sampleData[index] : 0;
  sum = static_cast<uint16_t>(sum + value * static_cast<int8_t>(c.mixVolume & 0xFF));
  const uint32_t advanced = position + step;
  c.posFrac = static_cast<uint16_t>(advanced);
  c.pos = static_cast<uint16_t>(advanced >> 16);
  if (c.pos >= c.endPos) [[unlikely]]
    SampleEnd(ch);
}

}  // namespace

uint8_t MixSample() {
  if (--player::state.TickCountdown == 0) [[unlikely]]
    player::ProcessTick();
  uint16_t sum = 0;
  MixChannel<0>(sum);
  MixChannel<1>(sum);
  MixChannel<2>(sum);
  MixChannel<3>(sum);
  return static_cast<uint8_t>((static_cast<int16_t>(sum) >> 8) ^ 0x80);
}

void SampleEnd(int ch) {
  player::ChannelState& c = player::state.Channels[ch];
  const player::SampleInfo& s = player::state.Samples[c.sample % player::kSampleSlots];
  if (s.looped != 0) {
    c.pos = s.loopStart;
  } else {
    c.active = 0;
    c.mixVolume = 0;
    c.stepInt = 0;
    c.stepFrac = 0;
    c.pos = 0;
  }
}

void DacSampleHandler() {
  const uint8_t out = MixSample();
  pc::outp(state.OutputPort, out);
  pc::outp(kPicCommand, kEndOfInterrupt);
}

// A DSP that takes no byte loses this sample (the song moves on all the same); its
// data byte is not sent without the command before it.
void SbSampleHandler() {
  const uint16_t port = state.DspWritePort;
  const bool ready = WaitDspReady(port);
  if (ready) pc::outp(port, kDspDirectOutput);
  const uint8_t out = MixSample();
  if (ready && WaitDspReady(port)) pc::outp(port, out);
  pc::outp(kPicCommand, kEndOfInterrupt);
}

}  // namespace sound
