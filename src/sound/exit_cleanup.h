// Leaves the Sound Blaster in a clean state on every way out of the program.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace sound {

// The exit clean-up's own record of the card.
struct CardCleanupState {
  uint16_t resetPort;   // base + 6; 0 while no card was opened
  uint16_t readPort;    // base + 0xA
  uint16_t statusPort;  // base + 0xE, bit 7 set while a byte waits to be read
  uint8_t picMaskPort;
  uint8_t irqMaskBit;
  uint8_t irqVector;
  pc::InterruptHandler savedIrqHandler;
  uint8_t irqHooked;
};

extern CardCleanupState cleanup;

// Joins the chain of exit-time routines (at program start).
void InstallExitCleanup();
// Runs once at program end: music still playing is stopped (timer, vector and clock
// given back), the DSP of the opened card is reset, a hooked card IRQ is unhooked.
void ExitCleanup();
// One reset pulse, then up to 100 bytes read for the ready byte.
bool ExitResetDsp();
// Masks the card's IRQ and puts its previous handler back.
void UnhookCardIrq();
// The Sound Blaster that was opened at basePort: the ports the clean-up resets.
void RecordCleanupCard(uint16_t basePort);
// Back to program start (part of ResetSound).
void ResetExitCleanup();

}  // namespace sound
