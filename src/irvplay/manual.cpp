// irvplay's manual: synopsis, options, keys and exit statuses.
#include "irvplay/manual.h"

#include "irvplay/options.h"

namespace irvplay {

host::Manual irvplay_manual() {
  host::Manual manual;
  manual.name = "irvplay";
  manual.summary = "play four-channel MOD files through the demo's own player on a virtual PC";
  manual.synopsis = {"FILE... [options]", "--info FILE...", "--version"};
  manual.description = {
      "irvplay plays four-channel MOD files (31 samples with the tag M.K. or FLT4, or the "
      "older 15-sample layout) one after the other on a virtual PC, through the demo's own "
      "player and an emulated sound card, to the speakers. A song plays until it comes back to "
      "a row it has already played in the same order with the same pattern loops running.",
      "On a terminal one line shows the time in the song, the order, pattern and row as it "
      "plays, then \"paused\", the volume (for two seconds after a change, always when not "
      "100 %), the pass of --loop, the file and the card with its rate; with --view (or v) the "
      "rows of the playing pattern and the channels' levels are shown under it. A module whose "
      "sample data is cut short, as many old files are, is played from a copy padded with "
      "silence, with a note of how many bytes were missing. Without an audio device irvplay "
      "says so in one line and exits with status 1.",
  };
  manual.sections = {
      {"options", {}, option_items()},
      {"keys while playing",
       {},
       {
           {"Space", "pause and resume"},
           {"Left, Right",
            "the previous or next order (held within the song); every key counts, however "
            "fast they come. The song is played silently up to there, so every channel and "
            "effect is as a play from the start leaves it"},
           {"[, ]", "ten seconds back or on; past the song's end the song is over"},
           {"n, p", "the next or previous file"},
           {"+, -", "louder or softer"},
           {"v", "show or hide the view of the song (see --view)"},
           {"q, Q, Esc", "stop at once (so does Ctrl+C)"},
       }},
      {"exit status",
       {},
       {
           {"0", "played, or stopped with a key"},
           {"1",
            "a file cannot be played (no such file, a folder, not a MOD, more than four "
            "channels, cut short before its sample data, too large for the heap or the card), "
            "the speakers or the WAV file cannot be opened or written, or no temporary folder "
            "can be made"},
           {"64", "a wrong command line: an unknown option, a value out of range"},
           {"128+N",
            "stopped by signal N (130 for Ctrl+C, 143 for SIGTERM); 141, without a message, "
            "when the reader of its standard output has gone"},
       }},
      {"environment",
       {},
       {
           {"TMPDIR", "where --wav - and the padded copy of a module cut short are written (/tmp)"},
           {"SDL_AUDIODRIVER",
            "the audio library's driver; disk writes the sound to the file named by "
            "SDL_DISKAUDIOFILE"},
       }},
  };
  manual.see_also = {"ironvalve(1)"};
  return manual;
}

}  // namespace irvplay
