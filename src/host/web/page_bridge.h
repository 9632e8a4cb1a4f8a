// The calls between the web host and its page (page.js): the picture to the canvas,
// the sound to the audio worklet, keys and buttons from the page, the trace and the
// frames the tests ask for.
#pragma once

#include <cstdint>

namespace host::web {

// One key action of the page, as the page queued it.
struct PageKey {
  enum class Kind { kNone, kChar, kNamed, kAltDigit, kAltRelease };
  Kind kind = Kind::kNone;
  int code = 0;  // kChar: a Unicode character; kNamed: index into kPageKeyNames; kAltDigit: 0..9
};

// A seek the page asked for: to a time (value in seconds), to the start of a scene
// (value its number), or one of the jump keys (value a host::Jump).
struct PageSeek {
  enum class Kind { kNone, kTime, kScene, kJump };
  Kind kind = Kind::kNone;
  double value = 0;
};

// The named keys in the order the page numbers them.
inline constexpr const char* kPageKeyNames[] = {
    "Enter", "Esc",  "Backspace", "Tab", "Up",  "Down", "Left", "Right", "Home",
    "End",   "PgUp", "PgDn",      "Ins", "Del", "F1",   "F2",   "F3",    "F4",
    "F5",    "F6",   "F7",        "F8",  "F9",  "F10",  "F11",  "F12"};

// The RGB picture (3 bytes a pixel) to the canvas at its own size.
void page_present(const uint8_t* rgb, int width, int height);
// The canvas as it is now, kept by the page as frame `index` (deterministic mode).
void page_keep_frame(uint64_t index);
// Stereo 16-bit samples (L, R interleaved) to the audio worklet.
void page_play(const int16_t* stereo, int frames);
// Sound handed to the worklet and not yet played, in ms.
double page_audio_queued_ms();
bool page_paused();
// The next key the page queued (kind kNone when there is none).
PageKey page_next_key();
void page_trace(const char* line);
// The program ended: its exit code and the text screen it left ("" in graphics).
void page_finished(int code, const char* text_screen, double virtual_s);
// The title of each part of the show, 0..26, one a line (once, at the start).
void page_scene_titles(const char* titles);
// The scene starts seen ("SCENE SECONDS" a line) and, when keys were typed on the
// page, the session's key script ("" otherwise).
void page_timeline(const char* marks, const char* keys);
// Where the show stands: virtual seconds and "1:27 printer".
void page_position(double virtual_s, const char* text);
// The seek the page asked for since the last call, if any.
PageSeek page_take_seek();
// A seek arrived: frame `index` is on the canvas.
void page_seek_arrived(double index);
// Wall clock of the page in ms.
double page_now_ms();
// Lets the page run its events (and the browser draw) for at least delay_ms.
void page_yield(int delay_ms);

}  // namespace host::web
