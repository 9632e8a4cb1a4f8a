// The tick operations that drive the UltraSound's voices, and its timer handler.
#include "sound/gus_tick.h"

#include "platform/machine.h"
#include "player/player_state.h"
#include "sound/gus_driver.h"
#include "sound/pic_ports.h"
#include "sound/timer_control.h"

namespace sound {

namespace {

constexpr uint8_t kSlowestDirectTempo = 48;  // 19 Hz: the timer count still fits
constexpr uint16_t kSlowTempoInterrupts = 2;
constexpr uint32_t kTempoAtFiftyHz = 125;
constexpr uint32_t kTicksAtTempo125 = 50;

// The address the card's end register takes for a sample whose last byte played is
// dramEnd: the card stops (or loops) on reaching its end address.
uint32_t EndRegisterOf(const player::SampleInfo& s) {
  return s.dramEnd + 1;
}

void GusBeginChannel(int ch) {
  GusSelectVoice(static_cast<uint8_t>(ch));
}

void GusSetPitch(player::ChannelState&, int32_t period) {
  GusSetPeriod(static_cast<uint16_t>(player::PlayablePeriod(period)));
}

// 9xx: the voice restarts xx * 256 bytes into the sample, even past its end.
void GusSampleOffset(int ch, uint8_t xx) {
  const player::ChannelState& c = player::state.Channels[ch];
  const player::SampleInfo& s = player::state.Samples[c.sample % player::kSampleSlots];
  GusSetAddress(kGusCurrent, s.dramStart + xx * 256u);
  GusWrite8(kGusVoiceControl, s.looped != 0 ? kGusPlayLoop : kGusPlayOnce);
}

void GusEndTick() {
  for (int ch = 0; ch < player::kChannels; ++ch) {
    GusSelectVoice(static_cast<uint8_t>(ch));
    GusSetVolume(player::state.Channels[ch].mixVolume);
  }
}

}  // namespace

uint16_t GusTickEvery = 1;
uint16_t GusTickCount = 0;

const player::TickOps kGusTickOps = {
    .beginChannel = &GusBeginChannel,
    .strikeNote = &GusTriggerNote,
    .setPitch = &GusSetPitch,
    .sampleOffset = &GusSampleOffset,
    .setTempo = &GusSetTempo,
    .endTick = &GusEndTick,
};

void GusTriggerNote(int ch) {
  const player::ChannelState& c = player::state.Channels[ch];
  const player::SampleInfo& s = player::state.Samples[c.sample % player::kSampleSlots];
  GusWrite8(kGusVoiceControl, kGusVoiceStop);
  GusSetPeriod(static_cast<uint16_t>(player::PlayablePeriod(c.period)));
  GusWrite8(kGusPanPosition, GusPan[ch & 3]);
  GusSetAddress(kGusLoopStart, s.looped != 0 ? s.dramLoopStart : s.dramStart);
  GusSetAddress(kGusEnd, EndRegisterOf(s));
  GusSetAddress(kGusCurrent, s.dramStart);
  GusWrite8(kGusVoiceControl, s.looped != 0 ? kGusPlayLoop : kGusPlayOnce);
}

void GusSetTempo(uint8_t tempo) {
  if (tempo >= kSlowestDirectTempo) {
    GusTickEvery = 1;
    SetTimerRate(static_cast<uint16_t>(tempo * kTicksAtTempo125 / kTempoAtFiftyHz));
  } else {
    // The timer count for the tick rate, rounded, spread over two interrupts.
    const uint32_t interruptsPerSecondScaled = tempo * kTicksAtTempo125 * kSlowTempoInterrupts;
    const uint32_t divisor = (kTimerClock_hz * kTempoAtFiftyHz + interruptsPerSecondScaled / 2) /
                             interruptsPerSecondScaled;
    GusTickEvery = kSlowTempoInterrupts;
    SetTimerDivisor(static_cast<uint16_t>(divisor));
  }
  GusTickCount = 0;
}

void GusTick() {
  if (++GusTickCount >= GusTickEvery) {
    GusTickCount = 0;
    player::ProcessTick();
  }
  pc::outp(kPicCommand, kEndOfInterrupt);
}

}  // namespace sound
