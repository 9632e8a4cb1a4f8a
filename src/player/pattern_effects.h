// The pattern effects: what each effect does at the row tick and at the other ticks
// of its row, for the channel in hand and its cell.
#pragma once

#include <cstdint>

#include "player/player_state.h"

namespace player {

// The effect numbers of a pattern cell.
enum Effect : uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kTonePortaVolumeSlide = 0x5,
  kVibratoVolumeSlide = 0x6,
  kTremolo = 0x7,
  kNoEffect8 = 0x8,
  kSampleOffset = 0x9,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,  // the parameter's high nibble picks an ExtendedEffect
  kSetSpeed = 0xF,  // speed below 32, tempo from 32 on
};

// The sub-effects of effect 0xE, numbered as they are written: 0xE0 + the high nibble.
enum ExtendedEffect : uint8_t {
  kFinePortaUp = 0xE1,
  kFinePortaDown = 0xE2,
  kPatternLoop = 0xE6,
  kRetrigger = 0xE9,
  kFineVolumeUp = 0xEA,
  kFineVolumeDown = 0xEB,
  kNoteCut = 0xEC,
  kNoteDelay = 0xED,
  kPatternDelay = 0xEE,
};

// The cell's effect with effect 0xE's sub-effect folded in: 0x0..0xD, 0xE0..0xEF, 0xF.
inline uint8_t EffectOf(const PatternCell& cell) {
  return cell.effect == kExtended ? static_cast<uint8_t>(0xE0 | cell.param >> 4) : cell.effect;
}

// The action at the row tick (Tick 0, after TriggerNote) and at the other ticks of
// the row, for channel ch whose cell is `cell`.
void RowTickAction(int ch, const PatternCell& cell);
void TickAction(int ch, const PatternCell& cell);

}  // namespace player
