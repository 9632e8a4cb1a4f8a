/*
 * Turns the command line into Options through one option table, built once: the fixed entries,
 * then a --NAME-port entry for each card of pc::kDeviceTable that is not built in, then the rest,
 * and option_items lists them in that order. parse_options runs apply_options over the table, then
 * checks what no single option can see alone: --keys with --keys-file, an --until at or before
 * --from, --frame-range without --frames, and cards whose ports clash. load_key_script and
 * machine_config work from the finished Options: the first reads the script from the text or the
 * file, the second copies the settings into the virtual PC's config.
 */
#include "host/options.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "host/option_table.h"
#include "host/quoted_text.h"
#include "host/usage_error.h"
#include "platform/device_table.h"

namespace host {

namespace {

// The bound of --heap-kb, quoted in its help text too; parse_count refuses anything above it.
constexpr uint32_t kMaxHeapKb = 640;  // DOS conventional memory

std::string quoted(std::string_view s) {
  return quoted_text(s);
}

// Hex digits with an optional 0x or 0X prefix; "none" gives nullopt, no card. An empty string, a
// bare "0x", a non-hex character and zero are each refused.
std::optional<uint16_t> parse_port(std::string_view option, std::string_view text) {
  if (text == "none") return std::nullopt;
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  uint32_t value = 0;
  for (const char c : digits) {
    int nibble = -1;
    if (c >= '0' && c <= '9') nibble = c - '0';
    if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
    // The check comes before the digit is added, so the largest value that passes is FFFF: "10000"
    // reaches 0x1000 after four digits and its fifth digit is refused, while "0FFFF" still passes.
    if (nibble < 0 || value > 0xFFF) {
      throw UsageError(std::string(option) + " wants a hex port or none, not " + quoted(text));
    }
    value = value * 16 + static_cast<uint32_t>(nibble);
  }
  // The loop never runs for "" or "0x", so emptiness is caught here.
  if (digits.empty() || value == 0) {
    throw UsageError(std::string(option) + " wants a hex port or none, not " + quoted(text));
  }
  return static_cast<uint16_t>(value);
}

// Plain decimal digits, no sign or spaces, from 0 to max.
uint64_t parse_count(std::string_view option, std::string_view text, uint64_t max) {
  uint64_t value = 0;
  for (const char c : text) {
    // Because value is checked before the next digit, the arithmetic stays far inside 64 bits, but
    // one digit past max can slip through to the check below. With max 8: "12" reads to 12 and
    // gets "is larger than 8", while "123" sees 12 > 8 at its third digit and gets "wants a
    // number".
    if (c < '0' || c > '9' || value > max) {
      throw UsageError(std::string(option) + " wants a number, not " + quoted(text));
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // An empty text leaves the loop without a digit, so it is refused here.
  if (text.empty()) throw UsageError(std::string(option) + " wants a number");
  if (value > max) {
    throw UsageError(std::string(option) + " " + std::string(text) + " is larger than " +
                     std::to_string(max));
  }
  return value;
}

// "A:B", "A:" or ":B", inclusive.
void parse_frame_range(std::string_view text, Options& options) {
  // A lone ":" is refused; "A:" and ":B" are allowed.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || (colon == 0 && text.size() == 1)) {
    throw UsageError("--frame-range wants A:B, not " + quoted(text));
  }
  const std::string_view a = text.substr(0, colon);
  const std::string_view b = text.substr(colon + 1);
  const uint64_t kMaxFrame = 1'000'000'000'000ULL;
  // A missing A is 0 and a missing B is UINT64_MAX, the same as the Options defaults, so ":" alone
  // would change nothing.
  options.first_frame = a.empty() ? 0 : parse_count("--frame-range", a, kMaxFrame);
  options.last_frame = b.empty() ? UINT64_MAX : parse_count("--frame-range", b, kMaxFrame);
  // "10:5" is refused; "5:5" keeps the one frame 5.
  if (options.last_frame < options.first_frame) {
    throw UsageError("--frame-range " + quoted(text) + " ends before it starts");
  }
}

// --NAME-port, the option of a card of the device table.
std::string port_option(const pc::DeviceDescriptor& card) {
  return "--" + std::string(card.name) + "-port";
}

// The options that placed the clashing cards: "--gus-port 2D0", or "--gus-port 220 and
// --sb-port 220" when the card clashes with another card.
std::string clash_options(const pc::PortClash& clash) {
  // A built-in device has no port option to name, so only the card's own option is quoted then, as
  // when there is no other card.
  std::string text = port_option(*clash.card) + " " + pc::port_text(clash.card_port);
  if (clash.other != nullptr && !clash.other->built_in()) {
    text += " and " + port_option(*clash.other) + " " + pc::port_text(clash.other_port);
  }
  return text;
}

using Entry = OptionEntry<Options>;

// "Sound Blaster base port, or none for no card (default 220)".
std::string card_port_text(const pc::DeviceDescriptor& card) {
  // A card whose end_at(0) is 1 is called a "port", any other a "base port"; a card not fitted by
  // default shows "none" as its default.
  return std::string(card.title) + (card.end_at(0) == 1 ? " port" : " base port") +
         ", hexadecimal, or none for no card (default " +
         (card.fitted ? pc::port_text(card.default_port) : "none") +
         "). No two devices may answer one port";
}

std::vector<Entry> make_option_table() {
  std::vector<Entry> table = {
      {"--headless", "",
       "no window and no sound device; runs as fast as the machine allows. Without --keys it "
       "answers the setup screen with the Sound Blaster (Enter, $" +
           pc::port_text(pc::kSbDevice.default_port) +
           " or the port --sb-port names, 5, 1; Space with --sb-port none) and runs to the "
           "credits; --keys '' leaves the setup screen waiting",
       [](Options& o, std::string_view) { o.headless = true; }},
      {"--fullscreen", "", "the window starts full screen",
       [](Options& o, std::string_view) { o.fullscreen = true; }},
      {"--scale", "N",
       "the window is N times 320x240, 1 to " + std::to_string(Options::kMaxScale) +
           " (default 3: 960x720)",
       [](Options& o, std::string_view v) {
         // parse_count accepts 0, so the lower bound is checked apart.
         o.scale = static_cast<int>(parse_count("--scale", v, Options::kMaxScale));
         if (o.scale == 0) throw UsageError("--scale must be at least 1");
       }},
      {"--data", "DIR",
       "the folder the program sees as its current directory, used as given (default: the "
       "first folder that holds the demo's files: see files below)",
       [](Options& o, std::string_view v) { o.data_dir = std::string(v); }},
      {"--keys", "SCRIPT",
       "keys to press at virtual times (see key scripts below), e.g. "
       "'@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>'",
       [](Options& o, std::string_view v) { o.keys = std::string(v); }},
      {"--keys-file", "FILE", "the key script from a file",
       [](Options& o, std::string_view v) { o.keys_file = std::string(v); }},
      {"--until", "T",
       "end the program through its exit chain at T of virtual time: seconds (87.3), minutes "
       "and seconds (1:27), or scene:N, when scene N begins",
       [](Options& o, std::string_view v) {
         // A later --until replaces an earlier one: a scene clears until_ns and sets until_scene,
         // and a time sets until_scene back to 0.
         const ShowMoment until = parse_show_moment(v, "--until time");
         o.until_ns.reset();
         o.until_scene = until.scene;
         if (until.scene == 0) o.until_ns = until.time_ns;
       }},
      {"--from", "T",
       "the outputs (and the window) begin at T (seconds, m:ss or scene:N): the run before it "
       "is replayed silently",
       [](Options& o, std::string_view v) { o.from = parse_show_moment(v, "--from time"); }},
      {"--trace", "FILE|-",
       "write one line per event, 'SECONDS TAG VALUE...' (- for standard error)",
       [](Options& o, std::string_view v) { o.trace_path = v; }},
      {"--frames", "DIR",
       "write every presented frame as DIR/frame-NNNNNN.png at the VGA's own size",
       [](Options& o, std::string_view v) { o.frames_dir = v; }},
      {"--frame-range", "A:B",
       "only frames A to B, counted from 0 at power-on, one per retrace (A: and :B too)",
       [](Options& o, std::string_view v) { parse_frame_range(v, o); }},
      {"--wav", "FILE", "write what the speakers get, 48000 Hz 16-bit stereo",
       [](Options& o, std::string_view v) { o.wav_path = v; }},
      {"--video", "FILE",
       "render the run headless, as fast as the machine allows, into a video through "
       "ffmpeg: 1440x1080 at 70.086 fps, in the container FILE's extension names (see video "
       "containers below), with a chapter per scene",
       [](Options& o, std::string_view v) { o.video_path = v; }},
      {"--chapters", "FILE",
       "write the scenes the frames show as ffmpeg's metadata file (the chapters a video gets, "
       "one per scene); headless without --keys the run answers the setup as a video does",
       [](Options& o, std::string_view v) { o.chapters_path = v; }},
      {"--record-keys", "FILE",
       "write the keys the program got (typed live too) as a key script for --keys-file",
       [](Options& o, std::string_view v) { o.record_keys_path = v; }},
      {"--force", "",
       "let --trace, --frames, --wav, --video, --chapters and --record-keys replace existing "
       "files (without it an existing output is refused)",
       [](Options& o, std::string_view) { o.force = true; }},
      {"--stats", "",
       "at the end, on standard error: frames presented and missed, audio underruns, the "
       "average audio queue and CPU time per virtual second (headless: frames and speed)",
       [](Options& o, std::string_view) { o.stats = true; }},
  };
  // --NAME-port for each card of the device table.
  for (const pc::DeviceDescriptor* card : pc::kDeviceTable) {
    // A built-in device gets no option, so its port cannot be moved or removed from the command
    // line.
    if (card->built_in()) continue;
    // The lambda holds its own copy of the option name (for the error text) and the card's pointer
    // to a CardPorts member, so each entry writes only its own card's port.
    table.push_back({port_option(*card), "HEX|none", card_port_text(*card),
                     [option = port_option(*card), setting = card->setting](
                         Options& o, std::string_view v) { o.*setting = parse_port(option, v); }});
  }
  // These come after the port options, keeping that place in the table and in the listings.
  const std::vector<Entry> rest = {
      {"--heap-kb", "N", "heap size, 1 to " + std::to_string(kMaxHeapKb) + " KB (default 560)",
       [](Options& o, std::string_view v) {
         o.heap_kb = static_cast<uint32_t>(parse_count("--heap-kb", v, kMaxHeapKb));
         if (o.heap_kb == 0) throw UsageError("--heap-kb must be at least 1");
       }},
      {"--clock", "fixed|host",
       "the real-time clock's start: 1996-06-01 12:00:00 (fixed, the default: repeatable "
       "runs) or the host's time",
       [](Options& o, std::string_view v) {
         if (v != "fixed" && v != "host") {
           throw UsageError("--clock wants fixed or host, not " + quoted(v));
         }
         // Anything but the two words was refused above, so "fixed" leaves host_clock false.
         o.host_clock = v == "host";
       }},
      {"--no-fpu", "",
       "the virtual PC has no numeric co-processor: the demo writes \"Numeric co-processor "
       "required\" at start and ends with exit status 255",
       [](Options& o, std::string_view) { o.no_fpu = true; }},
      {"--version", "", "print the version and exit",
       [](Options& o, std::string_view) { o.version = true; }},
      {"--help", "", "print this help and exit",
       [](Options& o, std::string_view) { o.help = true; }},
  };
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

const std::vector<Entry>& option_table() {
  // Built on the first call and shared by every later one: parsing, --help and the manual page all
  // read the same entries.
  static const std::vector<Entry> table = make_option_table();
  return table;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  // The options are applied in order, so when one is given twice the later value wins; given keeps
  // both names.
  const std::vector<std::string> given = apply_options(option_table(), args, options);
  if (options.keys && options.keys_file) {
    throw UsageError("--keys and --keys-file cannot be used together");
  }
  if (options.from) {
    // The outputs begin at --from: an end at or before it leaves them empty.
    const ShowMoment& from = *options.from;
    // Only moments of one kind are compared: a time with a time, a scene with a scene. For example
    // --from scene:3 with --until scene:3 is refused, while a scene --from with a time --until is
    // not checked here.
    const bool empty =
        (from.scene == 0 && options.until_ns && *options.until_ns <= from.time_ns) ||
        (from.scene != 0 && options.until_scene != 0 && options.until_scene <= from.scene);
    if (empty) throw UsageError("--until ends the run before --from");
  }
  // Whether --frame-range was given is read from the names, because "0:" leaves first_frame and
  // last_frame at their defaults.
  const bool range_given = std::find(given.begin(), given.end(), "--frame-range") != given.end();
  if (range_given && options.frames_dir.empty()) {
    throw UsageError("--frame-range needs --frames DIR");
  }
  // The machine would refuse the cards where they are: say which options placed them.
  if (const std::optional<pc::PortClash> clash = pc::find_port_clash(options)) {
    // clash->text says what clashes; the prefix names the options that put the cards there.
    throw UsageError(clash_options(*clash) + ": " + clash->text);
  }
  return options;
}

std::vector<ManualItem> option_items() {
  return host::option_items(option_table());
}

std::vector<ScriptKey> load_key_script(const Options& options) {
  // --keys is taken first; parse_options has already refused both together.
  if (options.keys) return parse_key_script(*options.keys);
  if (!options.keys_file) return {};
  const std::filesystem::path path = *options.keys_file;
  const std::string_view name = *options.keys_file;
  std::error_code ec;
  // The error_code form does not throw, so a path that does not exist passes here and fails at the
  // open below.
  if (std::filesystem::is_directory(path, ec)) {
    throw UsageError("key file " + quoted(name) + " is a folder");
  }
  // A byte-order mark some editors put at the start of a UTF-8 file is no key. One byte
  // more than a script (and a mark) may hold tells a script that is too long.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::ifstream file(path, std::ios::binary);
  std::string text(kByteOrderMark.size() + kMaxKeyScriptBytes + 1, '\0');
  // Reaching the end of the file before the buffer is full sets eof and fail but not bad, so a
  // short file is read without error.
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file.is_open() || file.bad()) throw UsageError("cannot read key file " + quoted(name));
  // Keeps only the bytes read; an empty file gives an empty script.
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  return parse_key_script(text);
}

pc::MachineConfig machine_config(const Options& options) {
  pc::MachineConfig config;
  // Copies just the CardPorts part of Options, the card ports the options set.
  static_cast<pc::CardPorts&>(config) = options;
  config.heap_kb = options.heap_kb;
  // Without --data the virtual PC sees the host's current directory.
  config.data_dir = options.data_dir.value_or(".");
  config.command_line = "IRONVALV";
  config.fixed_clock = !options.host_clock;
  config.coprocessor = !options.no_fpu;
  // tm_year counts from 1900 and tm_mon from 0, hence the additions below.
  if (options.host_clock) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    config.start_year = local.tm_year + 1900;
    config.start_month = local.tm_mon + 1;
    config.start_day = local.tm_mday;
    config.start_hour = local.tm_hour;
    config.start_minute = local.tm_min;
    config.start_second = local.tm_sec;
  }
  return config;
}

}  // namespace host
