#include "player/pattern_effects.h"

#include <cstdint>

#include "player/period_table.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "player/vibrato_table.h"

namespace player {

namespace {

constexpr int16_t kMinPortaPeriod = 113;
constexpr int16_t kMaxPortaPeriod = 856;
constexpr int16_t kMaxVolume = 64;
constexpr int kPeriodRun = kFinetunes * kNotes;  // PeriodTable read as one run

uint8_t Param() {
  return state.CurrentCell.param;
}
uint8_t X() {
  return state.CurrentCell.param >> 4;
}
uint8_t Y() {
  return state.CurrentCell.param & 0x0F;
}

int16_t Wrap16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int16_t ClampVolume(int32_t v) {
  return static_cast<int16_t>(v < 0 ? 0 : (v > kMaxVolume ? kMaxVolume : v));
}

// ---- shared pieces ----

void SlideToTarget(ChannelState& c) {
  if (c.period < c.portaTarget) {
    c.period = Wrap16(c.period + c.portaSpeed);
    if (c.period >= c.portaTarget) c.period = c.portaTarget;
  } else {
    c.period = Wrap16(c.period - c.portaSpeed);
    if (c.period <= c.portaTarget) c.period = c.portaTarget;
  }
  SetStep(c, c.period);
}

void Vibrate(ChannelState& c) {
  const int32_t delta =
      VibratoTable[c.vibratoPos & 63] * static_cast<int32_t>(c.vibratoDepth) / 128;
  SetStep(c, c.period + delta);
  c.vibratoPos = (c.vibratoPos + c.vibratoSpeed) & 63;
}

void VolumeSlide(ChannelState& c) {
  if (Y() != 0 && X() == 0) {
    c.volume = ClampVolume(c.volume - Y());
  } else {
    c.volume = static_cast<int16_t>(c.volume + X() > kMaxVolume ? kMaxVolume : c.volume + X());
  }
}

// ---- 0..F in effect order ----

// 0xy: the note, the note + x and the note + y semitones in turn.
void Arpeggio(ChannelState& c) {
  switch (state.Tick % 3) {
    case 0:
      SetStep(c, c.period);
      break;
    case 1:
    case 2: {
      const int offset = state.Tick % 3 == 1 ? X() : Y();
      const int finetune = state.Samples[c.sample % kSampleSlots].finetune & 0x0F;
      // Past the last finetune row the run starts again at row 0.
      const int index = (finetune * kNotes + c.note + offset) % kPeriodRun;
      SetStep(c, PeriodTable[index / kNotes][index % kNotes]);
      break;
    }
  }
}

void PortamentoUp(ChannelState& c) {
  c.period = Wrap16(c.period - Param());
  if (c.period < kMinPortaPeriod) c.period = kMinPortaPeriod;
  SetStep(c, c.period);
}

void PortamentoDown(ChannelState& c) {
  c.period = Wrap16(c.period + Param());
  if (c.period > kMaxPortaPeriod) c.period = kMaxPortaPeriod;
  SetStep(c, c.period);
}

void RememberPortaSpeed(ChannelState& c) {
  if (Param() != 0) c.portaSpeed = Param();
}

void RememberVibrato(ChannelState& c) {
  if (X() != 0) c.vibratoSpeed = X();
  if (Y() != 0) c.vibratoDepth = Y();
}

void RememberTremolo(ChannelState& c) {
  if (X() != 0) c.tremoloSpeed = X();
  if (Y() != 0) c.tremoloDepth = Y();
}

void Tremolo(ChannelState& c) {
  const int32_t delta = VibratoTable[c.tremoloPos & 63] * static_cast<int32_t>(c.tremoloDepth) / 64;
  c.volume = ClampVolume(state.Samples[c.sample % kSampleSlots].volume + delta);
  c.tremoloPos = (c.tremoloPos + c.tremoloSpeed) & 63;
}

void SampleOffset(ChannelState& c) {
  c.pos = static_cast<uint16_t>(Param() * 256);
}

void PositionJump() {
  SongRow = 63;
  SongPosition = static_cast<uint16_t>(Param() - 1);
}

void SetVolume(ChannelState& c) {
  c.volume = Param();
}

void PatternBreak() {
  SongRow = static_cast<uint16_t>(63 + 10 * X() + Y());
}

void PatternLoop(ChannelState& c) {
  const uint8_t y = Y();
  if (y == 0) {
    c.loopRow = SongRow;
  } else if (c.loopCount == -1) {
    c.loopCount = static_cast<int16_t>(y - 1);
    SongRow = static_cast<uint16_t>(c.loopRow - 1);
  } else if (c.loopCount != 0) {
    --c.loopCount;
    SongRow = static_cast<uint16_t>(c.loopRow - 1);
  } else {
    c.loopCount = -1;
  }
}

void PatternDelay() {
  state.SavedSpeed = Speed;
  Speed = static_cast<uint16_t>(Speed * (Y() + 1));
  state.SpeedRestorePending = 1;
}

void SetSpeedOrTempo() {
  if (Param() < 32) {
    Speed = Param();
  } else {
    state.SamplesPerTick =
        static_cast<uint16_t>(static_cast<uint32_t>(state.BaseSamplesPerTick) * 125 / Param());
    state.TickCountdown = state.SamplesPerTick;
  }
}

// ---- the extended effects, E0..EF ----

void ExtendedRowTick(ChannelState& c) {
  switch (X()) {
    case 0x1:  // fine portamento up, no bound
      c.period = Wrap16(c.period - Y());
      SetStep(c, c.period);
      break;
    case 0x2:  // fine portamento down, no bound
      c.period = Wrap16(c.period + Y());
      SetStep(c, c.period);
      break;
    case 0x6:
      PatternLoop(c);
      break;
    case 0xA:  // fine volume slide up
      c.volume = static_cast<int16_t>(c.volume + Y() > kMaxVolume ? kMaxVolume : c.volume + Y());
      break;
    case 0xB:  // fine volume slide down
      c.volume = ClampVolume(c.volume - Y());
      break;
    case 0xE:
      PatternDelay();
      break;
    default:  // E0, E3..E5, E7..E9, EC, ED (its volume is taken by the row tick), EF
      break;
  }
}

void ExtendedTick(int ch, ChannelState& c) {
  switch (X()) {
    case 0x9:  // retrigger every y ticks; E90 never retriggers
      if (Y() != 0 && state.Tick % Y() == 0) TriggerNote(ch);
      break;
    case 0xC:  // note cut
      if (Y() <= state.Tick) c.volume = 0;
      break;
    case 0xD:  // note delay
      if (Y() == state.Tick) TriggerNote(ch);
      break;
    default:
      break;
  }
}

}  // namespace

void RowTickAction(int ch) {
  ChannelState& c = state.Channels[ch];
  switch (state.CurrentCell.effect) {
    case 0x3:
      RememberPortaSpeed(c);
      break;
    case 0x4:
      RememberVibrato(c);
      break;
    case 0x7:
      RememberTremolo(c);
      break;
    case 0x9:
      SampleOffset(c);
      break;
    case 0xB:
      PositionJump();
      break;
    case 0xC:
      SetVolume(c);
      break;
    case 0xD:
      PatternBreak();
      break;
    case 0xE:
      ExtendedRowTick(c);
      break;
    case 0xF:
      SetSpeedOrTempo();
      break;
    default:
      break;  // 0, 1, 2, 5, 6, 8, A act on the other ticks only
  }
}

void TickAction(int ch) {
  ChannelState& c = state.Channels[ch];
  switch (state.CurrentCell.effect) {
    case 0x0:
      Arpeggio(c);
      break;
    case 0x1:
      PortamentoUp(c);
      break;
    case 0x2:
      PortamentoDown(c);
      break;
    case 0x3:
      SlideToTarget(c);
      break;
    case 0x4:
      Vibrate(c);
      break;
    case 0x5:
      SlideToTarget(c);
      VolumeSlide(c);
      break;
    case 0x6:
      Vibrate(c);
      VolumeSlide(c);
      break;
    case 0x7:
      Tremolo(c);
      break;
    case 0xA:
      VolumeSlide(c);
      break;
    case 0xE:
      ExtendedTick(ch, c);
      break;
    default:
      break;  // 8, 9, B, C, D, F act at the row tick only
  }
}

}  // namespace player
