// Moving the song on tick by tick and row by row: orders, rows, notes and the effects.
#include "player/sequencer.h"

#include "platform/runtime.h"
#include "player/pattern_effects.h"
#include "player/period_table.h"

namespace player {

namespace {

// A pattern of empty cells, for an order whose pattern was never loaded.
const PatternCell kEmptyPattern[kRowsPerPattern * kChannels] = {};

const PatternCell* CurrentRowCells() {
  const PatternCell* pattern = SongPattern < kPatternSlots ? state.Patterns[SongPattern] : nullptr;
  if (pattern == nullptr) pattern = kEmptyPattern;
  return pattern + state.RowOffset / sizeof(PatternCell);
}

// The next order of the song: after the last one comes order 0. Only arriving at
// SongLength itself counts as the end, so a jump beyond it plays on from there
// through the order table. Past entry 127 there is no order left: play goes back to
// order 0 as at the song's end.
void StartNextOrder() {
  ++SongPosition;
  if (SongPosition == state.SongLength || SongPosition >= kOrderEntries) SongPosition = 0;
  SongPattern = state.OrderTable[SongPosition];
  pc::trace("order", {SongPosition, SongPattern});
}

// Tick 0 of a new row; returns true when the row starts a new order.
bool StartNextRow() {
  bool orderStarted = false;
  state.Tick = 0;
  ++SongRow;
  if (SongRow > kRowsPerPattern - 1) {
    SongRow -= kRowsPerPattern;
    // A break to a row the pattern does not have starts the next order at its top.
    if (SongRow > kRowsPerPattern - 1) SongRow = 0;
    StartNextOrder();
    orderStarted = true;
  }
  state.RowOffset = static_cast<uint16_t>(SongRow * 16);
  return orderStarted;
}

// ---- the software mixer's operations ----

void MixerBeginChannel(int) {}

void MixerStrikeNote(int ch) {
  ChannelState& c = state.Channels[ch];
  const SampleInfo& s = state.Samples[c.sample];
  c.posFrac = 0;
  c.pos = 0;
  c.endPos = s.length;
  c.sampleData = s.sampleData;
  c.dataLength = s.dataLength;
  SetStep(c, c.period);
}

void MixerSampleOffset(int ch, uint8_t xx) {
  state.Channels[ch].pos = static_cast<uint16_t>(xx * 256);
}

void MixerSetTempo(uint8_t xx) {
  state.SamplesPerTick =
      static_cast<uint16_t>(static_cast<uint32_t>(state.BaseSamplesPerTick) * 125 / xx);
  state.TickCountdown = state.SamplesPerTick;
}

void MixerEndTick() {}

}  // namespace

const TickOps kMixerTickOps = {
    .beginChannel = &MixerBeginChannel,
    .strikeNote = &MixerStrikeNote,
    .setPitch = &SetStep,
    .sampleOffset = &MixerSampleOffset,
    .setTempo = &MixerSetTempo,
    .endTick = &MixerEndTick,
};

const TickOps* TickOutput = &kMixerTickOps;

void ProcessTick() {
  state.TickCountdown = state.SamplesPerTick;
  ++state.Tick;
  if (state.Tick >= Speed) {
    const bool orderStarted = StartNextRow();
    if (state.rowTickHook != nullptr) state.rowTickHook(orderStarted);
  }
  if (state.SpeedRestorePending != 0 && state.Tick == 0) {
    Speed = state.SavedSpeed;
    state.SpeedRestorePending = 0;
  }

  const PatternCell* row = CurrentRowCells();
  const TickOps& output = *TickOutput;
  for (int ch = 0; ch < kChannels; ++ch) {
    output.beginChannel(ch);
    state.CurrentCell = row[ch];
    const PatternCell& cell = state.CurrentCell;
    const bool hasEffect = cell.effect != 0 || cell.param != 0;
    if (state.Tick == 0) {
      if (EffectOf(cell) == kNoteDelay) {
        if (cell.sample != 0) state.Channels[ch].volume = state.Samples[cell.sample - 1].volume;
      } else {
        TriggerNote(ch);
      }
      if (hasEffect) RowTickAction(ch, cell);
    } else if (hasEffect) {
      TickAction(ch, cell);
    }
  }

  for (ChannelState& c : state.Channels) {
    c.mixVolume = c.active != 0
                      ? static_cast<uint16_t>(static_cast<int32_t>(MasterVolume) * c.volume / 64)
                      : 0;
  }
  output.endTick();
}

void TriggerNote(int ch) {
  ChannelState& c = state.Channels[ch];
  const PatternCell& cell = state.CurrentCell;
  if (cell.sample != 0) {
    c.lastSample = static_cast<uint16_t>(cell.sample - 1);
    c.volume = state.Samples[c.lastSample].volume;
  }
  if (cell.note == 0) return;
  c.active = 1;
  if (cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide) {
    // Tone portamento: the running note glides to the new one, it is not struck.
    if (cell.sample != 0) c.sample = c.lastSample;
  } else {
    c.tremoloPos = 0;
    c.vibratoPos = 0;
    c.note = static_cast<uint16_t>(cell.note - 1);
    c.sample = c.lastSample;
    const SampleInfo& s = state.Samples[c.sample];
    c.period = static_cast<int16_t>(PeriodTable[s.finetune & 0x0F][c.note]);
    TickOutput->strikeNote(ch);
  }
  c.portaTarget = static_cast<int16_t>(PeriodTable[0][cell.note - 1]);
}

void ResetPlayback() {
  Speed = 6;
  state.Tick = 5;
  SongRow = 63;
  SongPattern = 0;
  SongPosition = 0xFFFF;
  state.TickCountdown = 1;
  state.SpeedRestorePending = 0;
  for (ChannelState& c : state.Channels) {
    c.stepInt = 0;
    c.stepFrac = 0;
    c.active = 0;
    c.volume = 0;
    c.mixVolume = 0;
    c.sampleData = kSilence;
    c.dataLength = 0;
    c.pos = 0;
    c.endPos = 0xFFFF;
    c.loopCount = -1;
    c.sample = 0;
  }
}

}  // namespace player
