// The Esc check between scenes and the driver's text-mode screens after the setup:
// the crash flash, the printer joke and the closing credits.
#pragma once

namespace driver {

// Takes every waiting key; Esc stops the music, restores text mode and ends the
// program with exit code 0.
void CheckEscape();

// A quick imitation of a crash: two run-time error lines on a 40-column screen.
void CrashFlash();

// The printer joke on a 40-column screen, with the music paused for its 6 seconds.
void PrinterJoke();

// Fades the music out, stops it, writes the credits and ends the program (code 0).
[[noreturn]] void ClosingSequence();

}  // namespace driver
