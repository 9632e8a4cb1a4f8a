// The UltraSound's side of playback: the tick operations that program the card's
// voices, the timer handler that runs the sequencer, and the sample store that puts
// a module's samples into the card's DRAM.
#pragma once

#include <cstdint>

#include "player/mod_loader.h"
#include "player/sequencer.h"

namespace sound {

// Chosen by StartMusic and OpenDevice for the UltraSound.
extern const player::TickOps kGusTickOps;
extern const player::SampleStore kGusSampleStore;

// The voice side of a struck note on channel ch, on the voice selected before:
// stop, pitch, pan, the sample's addresses, and play (once or looped).
void GusTriggerNote(int ch);

// Timer interrupt handler (vector 8): one sequencer tick every GusTickEvery
// interrupts.
void GusTick();

// The tick rate for a tempo (32..255): tempo x 50 / 125 Hz. Tempos below 48 need a
// timer count above 65535; the timer then runs at twice the rate and every second
// interrupt ticks.
void GusSetTempo(uint8_t tempo);

// Interrupts per tick (1, or 2 for the slow tempos) and those counted towards the next.
extern uint16_t GusTickEvery;
extern uint16_t GusTickCount;

}  // namespace sound
