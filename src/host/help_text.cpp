// ironvalve's manual, section by section: options, keys, key scripts, moments, files and
// exit statuses; and its version text.
#include "host/help_text.h"

#include "host/data_folder.h"
#include "host/idle_end.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/version.h"
#include "platform/device_table.h"

namespace host {

namespace {

// "Sound Blaster: answer the port ($220), IRQ (5) and DMA (1) prompts".
std::string enter_text() {
  // The port text comes from the device table, so it follows kSbDevice's default. The IRQ 5 and
  // DMA 1 are written here as fixed text and must be changed by hand.
  return std::string(pc::kSbDevice.title) + ": answer the port ($" +
         pc::port_text(pc::kSbDevice.default_port) +
         "), IRQ (5) and DMA (1) prompts. A port where no Sound Blaster answers ends the demo "
         "with \"Sound device error\"";
}

// Each section is built as a title, a list of paragraphs and a list of key-and-text items. This
// one has items only.
ManualSection setup_keys() {
  return {"keys on the setup screen",
          {},
          {
              {"Enter", enter_text()},
              {"Space", "run without sound"},
              {"Esc", "leave at once (\"Hey man, get lost...\")"},
          }};
}

// The one paragraph comes before the items. The Esc entry describes the demo's behaviour, not the
// host's, so it changes only if the demo's key checks change.
ManualSection demo_keys() {
  return {"keys during the demo",
          {"Typed text reaches the demo as code page 437; Ctrl+letter gives the control codes."},
          {
              {"any key", "ends the current scene"},
              {"Esc",
               "ends the program at once: the scene stops, the music with it, and the screen "
               "goes back to text (in the few places where a scene does not check for keys, at "
               "the next scene's check). From the greetings on, Esc does nothing"},
              {"Alt + 2 1 9",
               "hold Alt, type 2 1 9 on the numeric keypad or the top-row digits, release Alt: "
               "the key with code 219, the only one that ends the greetings scroller"},
          }};
}

// One line for each row of the window's hot-key table (src/host/window/hot_keys.cpp).
ManualSection hot_keys() {
  // These rows are written by hand, not read from the hot-key table. A key added to or changed in
  // the table needs its line changed here as well.
  return {"hot keys of the window",
          {"These keys go to the window, never to the demo."},
          {
              {"Alt+Enter", "full screen on and off"},
              {"Pause, Alt+Pause",
               "pause on and off: the virtual clock stops and the sound fades out (keys typed "
               "while paused do not reach the demo)"},
              {"Ctrl+F5",
               "screenshot at the VGA's own resolution, ironvalve-DATE-TIME-raw.png in the "
               "current folder"},
              {"Alt+F5", "screenshot as shown in the window, ironvalve-DATE-TIME-shown.png"},
              {"Ctrl+F7",
               "start or stop recording a video, ironvalve-DATE-TIME.mp4 (through ffmpeg), with a "
               "chapter per scene"},
              {"Ctrl+Left, Ctrl+Right",
               "the start of the previous / next scene (the keys so far are replayed silently up "
               "to it)"},
              {"Ctrl+[, Ctrl+]", "10 seconds back / forward"},
          }};
}

// The extensions and codecs listed here are text only. A change to how the video output picks its
// codecs needs this list changed to match.
ManualSection video_containers() {
  return {"video containers",
          {"--video FILE writes the container its extension names, through ffmpeg, with a "
           "chapter per scene:"},
          {
              {".mp4", "H.264 + AAC"},
              {".mkv", "FFV1 + FLAC (lossless)"},
              {".webm", "VP9 + Opus"},
              {"other extensions", "whatever ffmpeg chooses for them"},
              {"a stream (a FIFO, /dev/stdout)",
               "written as a stream: a fragmented MP4 for .mp4, H.264 + AAC in Matroska for a "
               "name without an extension"},
          }};
}

// Both numbers are computed from the constants, so the text follows them. Integer division
// truncates, though: a limit of 1.5 MiB would print as 1, and an idle time of 2.9 s as 2.
ManualSection key_scripts() {
  return {"key scripts",
          {"Tokens separated by white space. @T sets the script clock to T seconds of virtual "
           "time; each key is pressed at the script clock, which then moves on by 0.05 s. "
           "<Enter>, <Esc>, <Space>, <Backspace>, <Tab>, <Up>, <Down>, <Left>, <Right>, <F1> to "
           "<F12>, <Home>, <End>, <PgUp>, <PgDn>, <Ins> and <Del> name keys; <AltN> types code N "
           "(1 to 255) as Alt + keypad digits. Names may stand anywhere in a token; every other "
           "character is typed as itself. A script holds at most " +
               std::to_string(kMaxKeyScriptBytes / (1024 * 1024)) +
               " MiB of text. Single quotes keep the shell away from $: "
               "--keys '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>'.",
           "A headless run without --until ends by itself once its script is used up and the "
           "program has waited for nothing but a key for " +
               std::to_string(kIdleEnd_ns / pc::kNsPerSecond) +
               " virtual seconds (on the setup screen, at a prompt, or in the greetings), "
               "through the exit chain and with a line on standard error."},
          {}};
}

// Plain text with no items. The scene:N example names scene 17, which must match the scene
// numbering the trace reports.
ManualSection moments() {
  return {"moments",
          {"--from and --until take a moment of the show: seconds of virtual time (87.3), "
           "minutes and seconds (1:27, 1:27.5), or scene:N, the start of scene N (scene:17, the "
           "printer; the README lists the scenes' names)."},
          {}};
}

// The installed folder's name is spliced in from installed_data_folder, so the text follows the
// build's setting. The order of the folders listed matches the search in find_data_folder.
ManualSection files() {
  return {"files",
          {"The demo reads its files (irvsong.mod, FONT.PCX, greeting.s and its .Irv and .Pal "
           "pictures) from the folder the program sees as its current directory. Without --data "
           "that is the first of these that holds them all: the current folder; data/ beside "
           "the program (the build tree); " +
               std::string(installed_data_folder()) +
               " beside the program (an installation, also once moved). When none does, the "
               "program says where it looked and exits with status 64.",
           "A text screen left at the end (the credits) is printed to standard output, in its "
           "colours only on a terminal, with NO_COLOR unset or empty and TERM other than dumb."},
          {}};
}

// None of these numbers is read from the code's constants, kHostFailureStatus among them. A
// changed status needs its row changed here.
ManualSection exit_statuses() {
  return {"exit status",
          {},
          {
              {"0",
               "the program ended (also by Esc, a closed window, --until or a run nobody types "
               "into)"},
              {"1",
               "the host could not do its work: an output it cannot write, ffmpeg missing or "
               "failing, no memory"},
              {"2, 100, 106, 203",
               "the demo's run-time error of that number (a missing file, a short one, a bad "
               "number at a prompt, no heap left); its line goes to standard error"},
              {"64", "a wrong command line or key script, or no folder with the demo's files"},
              {"255", "no numeric co-processor (--no-fpu)"},
              {"128+N",
               "stopped by signal N (130 for Ctrl+C, 143 for SIGTERM); 141 when the reader of "
               "its trace or text screen has gone"},
          }};
}

}  // namespace

// Gathers the manual's parts into one value, which render_help turns into text.
Manual ironvalve_manual() {
  Manual manual;
  manual.name = "ironvalve";
  manual.summary = "a 1990s DOS VGA demo with its own MOD player, on a virtual PC";
  manual.synopsis = {"[options]"};
  manual.description = {
      "ironvalve runs the demo on a small virtual PC (timer, interrupt controller, VGA card, "
      "keyboard, DOS, Sound Blaster, port DAC). Without --headless it opens a 960x720 window "
      "with sound; where no display can be opened it says so and renders the demo to "
      "ironvalve.mp4 in the current folder instead (ironvalve-2.mp4 and on when that exists; "
      "this needs ffmpeg).",
      "A headless run (--headless, --video) without --keys answers the setup screen with the "
      "Sound Blaster and ends the greetings after one cycle, so it runs from the setup screen "
      "to the credits; --keys '' leaves it on the setup screen.",
  };
  // The options section has no paragraphs of its own. Its items come from option_items(), so new
  // options appear here without edits. The sections follow in the order written.
  manual.sections = {{"options", {}, option_items()},
                     setup_keys(),
                     demo_keys(),
                     hot_keys(),
                     video_containers(),
                     key_scripts(),
                     moments(),
                     files(),
                     exit_statuses()};
  manual.see_also = {"irvplay(1)", "ffmpeg(1)"};
  return manual;
}

// The whole manual is rendered on every call.
std::string help_text() {
  return render_help(ironvalve_manual());
}

// The version comes from kVersion. The text ends with a newline, ready to print as it is.
std::string version_text() {
  return std::string("ironvalve ") + kVersion +
         "\nthe demo and its module player on a virtual PC\n";
}

}  // namespace host
