// Each pattern effect at the row tick and between: slides, vibrato, tremolo, arpeggio and the
// rest.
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

int16_t Wrap16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int16_t ClampVolume(int32_t v) {
  return static_cast<int16_t>(v < 0 ? 0 : (v > kMaxVolume ? kMaxVolume : v));
}

// ---- shared pieces ----

// Tone portamento: `period` moves by portaSpeed towards portaTarget and stops on it.
void SlideToTarget(ChannelState& c) {
  if (c.period < c.portaTarget) {
    c.period = Wrap16(c.period + c.portaSpeed);
    if (c.period >= c.portaTarget) c.period = c.portaTarget;
  } else {
    c.period = Wrap16(c.period - c.portaSpeed);
    if (c.period <= c.portaTarget) c.period = c.portaTarget;
  }
  SetPitch(c, c.period);
}

// The step from `period` bent by the vibrato wave; `period` itself stays.
void Vibrate(ChannelState& c) {
  const int32_t delta =
      VibratoTable[c.vibratoPos & 63] * static_cast<int32_t>(c.vibratoDepth) / 128;
  SetPitch(c, c.period + delta);
  c.vibratoPos = (c.vibratoPos + c.vibratoSpeed) & 63;
}

// Each slide clamps only in the direction it moves: down stops at 0, up (even by 0)
// at 64. A volume set above 64 therefore slides down from where it is.
int16_t SlideDown(int16_t volume, uint8_t by) {
  return static_cast<int16_t>(volume - by < 0 ? 0 : volume - by);
}

// Down by y when only y is set, else up by x.
void VolumeSlide(ChannelState& c, uint8_t x, uint8_t y) {
  if (y != 0 && x == 0) {
    c.volume = SlideDown(c.volume, y);
  } else {
    c.volume = static_cast<int16_t>(c.volume + x > kMaxVolume ? kMaxVolume : c.volume + x);
  }
}

// ---- one function per effect, in effect order ----

// 0xy: the note, the note + x and the note + y semitones in turn.
void Arpeggio(ChannelState& c, uint8_t x, uint8_t y) {
  switch (state.Tick % 3) {
    case 0:
      SetPitch(c, c.period);
      break;
    case 1:
    case 2: {
      const int offset = state.Tick % 3 == 1 ? x : y;
      const int finetune = state.Samples[c.sample % kSampleSlots].finetune & 0x0F;
      // Past the last finetune row the run starts again at row 0.
      const int index = (finetune * kNotes + c.note + offset) % kPeriodRun;
      SetPitch(c, PeriodTable[index / kNotes][index % kNotes]);
      break;
    }
  }
}

// 1xx
void PortaUp(ChannelState& c, uint8_t xx) {
  c.period = Wrap16(c.period - xx);
  if (c.period < kMinPortaPeriod) c.period = kMinPortaPeriod;
  SetPitch(c, c.period);
}

// 2xx
void PortaDown(ChannelState& c, uint8_t xx) {
  c.period = Wrap16(c.period + xx);
  if (c.period > kMaxPortaPeriod) c.period = kMaxPortaPeriod;
  SetPitch(c, c.period);
}

// 3xx at the row tick; its later ticks slide.
void RememberPortaSpeed(ChannelState& c, uint8_t xx) {
  if (xx != 0) c.portaSpeed = xx;
}

// 4xy at the row tick; its later ticks vibrate.
void RememberVibrato(ChannelState& c, uint8_t x, uint8_t y) {
  if (x != 0) c.vibratoSpeed = x;
  if (y != 0) c.vibratoDepth = y;
}

// 5xy
void TonePortaVolumeSlide(ChannelState& c, uint8_t x, uint8_t y) {
  SlideToTarget(c);
  VolumeSlide(c, x, y);
}

// 6xy
void VibratoVolumeSlide(ChannelState& c, uint8_t x, uint8_t y) {
  Vibrate(c);
  VolumeSlide(c, x, y);
}

// 7xy at the row tick.
void RememberTremolo(ChannelState& c, uint8_t x, uint8_t y) {
  if (x != 0) c.tremoloSpeed = x;
  if (y != 0) c.tremoloDepth = y;
}

// 7xy at the later ticks: the sample's default volume bent by the wave.
void Tremolo(ChannelState& c) {
  const int32_t delta = VibratoTable[c.tremoloPos & 63] * static_cast<int32_t>(c.tremoloDepth) / 64;
  c.volume = ClampVolume(state.Samples[c.sample % kSampleSlots].volume + delta);
  c.tremoloPos = (c.tremoloPos + c.tremoloSpeed) & 63;
}

// 9xx
void SampleOffset(int ch, uint8_t xx) {
  TickOutput->sampleOffset(ch, xx);
}

// Bxx: the next row tick goes to row 0 of order xx.
void PositionJump(uint8_t xx) {
  SongRow = 63;
  SongPosition = static_cast<uint16_t>(xx - 1);
}

// Cxx, with no upper bound.
void SetVolume(ChannelState& c, uint8_t xx) {
  c.volume = xx;
}

// Dxy: the next row tick goes to row 10x + y of the next order.
void PatternBreak(uint8_t x, uint8_t y) {
  SongRow = static_cast<uint16_t>(63 + 10 * x + y);
}

// E1y, no bound.
void FinePortaUp(ChannelState& c, uint8_t y) {
  c.period = Wrap16(c.period - y);
  SetPitch(c, c.period);
}

// E2y, no bound.
void FinePortaDown(ChannelState& c, uint8_t y) {
  c.period = Wrap16(c.period + y);
  SetPitch(c, c.period);
}

// E6y: E60 marks the loop start; E6y plays the rows from there y + 1 times.
void PatternLoop(ChannelState& c, uint8_t y) {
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

// E9y: the note again every y ticks; E90 never retriggers.
void Retrigger(int ch, uint8_t y) {
  if (y != 0 && state.Tick % y == 0) TriggerNote(ch);
}

// EAy
void FineVolumeUp(ChannelState& c, uint8_t y) {
  c.volume = static_cast<int16_t>(c.volume + y > kMaxVolume ? kMaxVolume : c.volume + y);
}

// EBy
void FineVolumeDown(ChannelState& c, uint8_t y) {
  c.volume = SlideDown(c.volume, y);
}

// ECy
void NoteCut(ChannelState& c, uint8_t y) {
  if (y <= state.Tick) c.volume = 0;
}

// EDy: the note starts at tick y; its row tick only took the volume (ProcessTick).
void NoteDelay(int ch, uint8_t y) {
  if (y == state.Tick) TriggerNote(ch);
}

// EEy: the row lasts y + 1 times as long; the next row tick restores the speed.
void PatternDelay(uint8_t y) {
  state.SavedSpeed = Speed;
  Speed = static_cast<uint16_t>(Speed * (y + 1));
  state.SpeedRestorePending = 1;
}

// Fxx
void SetSpeedOrTempo(uint8_t xx) {
  if (xx < 32) {
    Speed = xx;
  } else {
    TickOutput->setTempo(xx);
  }
}

}  // namespace

// clang-format off
void RowTickAction(int ch, const PatternCell& cell) {
  ChannelState& c = state.Channels[ch];
  const uint8_t xx = cell.param, x = xx >> 4, y = xx & 0x0F;
  switch (EffectOf(cell)) {
    case kTonePorta:      RememberPortaSpeed(c, xx); break;
    case kVibrato:        RememberVibrato(c, x, y);  break;
    case kTremolo:        RememberTremolo(c, x, y);  break;
    case kSampleOffset:   SampleOffset(ch, xx);      break;
    case kPositionJump:   PositionJump(xx);          break;
    case kSetVolume:      SetVolume(c, xx);          break;
    case kPatternBreak:   PatternBreak(x, y);        break;
    case kFinePortaUp:    FinePortaUp(c, y);         break;
    case kFinePortaDown:  FinePortaDown(c, y);       break;
    case kPatternLoop:    PatternLoop(c, y);         break;
    case kFineVolumeUp:   FineVolumeUp(c, y);        break;
    case kFineVolumeDown: FineVolumeDown(c, y);      break;
    case kPatternDelay:   PatternDelay(y);           break;
    case kSetSpeed:       SetSpeedOrTempo(xx);       break;
    default:              break;  // the rest act on the later ticks, or not at all
  }
}

void TickAction(int ch, const PatternCell& cell) {
  ChannelState& c = state.Channels[ch];
  const uint8_t xx = cell.param, x = xx >> 4, y = xx & 0x0F;
  switch (EffectOf(cell)) {
    case kArpeggio:             Arpeggio(c, x, y);             break;
    case kPortaUp:              PortaUp(c, xx);                break;
    case kPortaDown:            PortaDown(c, xx);              break;
    case kTonePorta:            SlideToTarget(c);              break;
    case kVibrato:              Vibrate(c);                    break;
    case kTonePortaVolumeSlide: TonePortaVolumeSlide(c, x, y); break;
    case kVibratoVolumeSlide:   VibratoVolumeSlide(c, x, y);   break;
    case kTremolo:              Tremolo(c);                    break;
    case kVolumeSlide:          VolumeSlide(c, x, y);          break;
    case kRetrigger:            Retrigger(ch, y);              break;
    case kNoteCut:              NoteCut(c, y);                 break;
    case kNoteDelay:            NoteDelay(ch, y);              break;
    default:                    break;  // the rest act at the row tick, or not at all
  }
}
// clang-format on

}  // namespace player
