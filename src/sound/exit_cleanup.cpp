// The exit routine that resets the Sound Blaster and unhooks its interrupt, and what it needs
// to know of the card.
#include "sound/exit_cleanup.h"

#include "platform/machine.h"
#include "platform/runtime.h"
#include "sound/device_control.h"
#include "sound/dsp.h"
#include "sound/sound_state.h"

namespace sound {

CardCleanupState cleanup{};

namespace {

constexpr int kReadyReads = 100;
// A status bit that never comes is given up after this many polls (about 1 ms).
constexpr int kStatusPolls = 1000;
constexpr uint8_t kByteWaiting = 0x80;

pc::ExitProcFn SavedExitProc = nullptr;

bool WaitByteWaiting() {
  for (int i = 0; i < kStatusPolls; ++i) {
    if (pc::inp(cleanup.statusPort) & kByteWaiting) return true;
  }
  return false;
}

}  // namespace

void InstallExitCleanup() {
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = &ExitCleanup;
}

void ExitCleanup() {
  pc::ExitProc = SavedExitProc;
  // An end that did not pass through StopMusic (a run-time error while the music
  // plays) still gets its timer rate, timer vector and clock back.
  if (state.musicRunning != 0) StopMusic();
  if (cleanup.resetPort != 0) ExitResetDsp();
  if (cleanup.irqHooked != 0) UnhookCardIrq();
}

bool ExitResetDsp() {
  pc::outp(cleanup.resetPort, 1);
  pc::delay_ms(1);
  pc::outp(cleanup.resetPort, 0);
  for (int i = 0; i < kReadyReads; ++i) {
    if (!WaitByteWaiting()) return false;
    if (pc::inp(cleanup.readPort) == kDspReadyByte) return true;
  }
  return false;
}

void UnhookCardIrq() {
  pc::cli();
  pc::outp(cleanup.picMaskPort,
           static_cast<uint8_t>(pc::inp(cleanup.picMaskPort) | cleanup.irqMaskBit));
  pc::set_int_vec(cleanup.irqVector, cleanup.savedIrqHandler);
  pc::sti();
  cleanup.irqHooked = 0;
}

void RecordCleanupCard(uint16_t basePort) {
  cleanup.resetPort = static_cast<uint16_t>(basePort + kDspResetOffset);
  cleanup.readPort = static_cast<uint16_t>(basePort + kDspReadOffset);
  cleanup.statusPort = static_cast<uint16_t>(basePort + kDspStatusOffset);
}

void ResetExitCleanup() {
  cleanup = CardCleanupState{};
  SavedExitProc = nullptr;
}

}  // namespace sound
