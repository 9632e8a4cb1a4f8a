// The driver's side of the music: open the Sound Blaster, load and start the tune,
// and pause, resume and stop it on the way out.
#pragma once

namespace driver {

// The sound start of the Enter branch. On a failure it writes one line and ends the
// program with exit code 0; on success the tune plays silently and MusicOn is 1.
void StartSound();

// Each does nothing unless MusicOn is 1.
void PauseSound();
void ResumeSound();
void StopSound();

}  // namespace driver
