// The software mixer: one unsigned 8-bit output sample per timer interrupt, mixed
// from the four channels, with a sequencer tick every SamplesPerTick samples.
#pragma once

#include <cstdint>

namespace sound {

// Timer interrupt handlers (vector 8): the port DAC and the Sound Blaster DSP.
void DacSampleHandler();
void SbSampleHandler();

// A channel's play position reached its end: back to the loop start, or silence.
void SampleEnd(int ch);

// The mixing step of both handlers: counts down to the next tick (running it when
// due), mixes the four channels, advances them and returns the output byte.
uint8_t MixSample();

}  // namespace sound
