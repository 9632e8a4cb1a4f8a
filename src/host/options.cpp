#include "host/options.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "host/quoted_text.h"
#include "host/usage_error.h"
#include "platform/device_table.h"

namespace host {

namespace {

constexpr uint32_t kMaxHeapKb = 640;  // DOS conventional memory

std::string quoted(std::string_view s) {
  return quoted_text(s);
}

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
    if (nibble < 0 || value > 0xFFF) {
      throw UsageError(std::string(option) + " wants a hex port or none, not " + quoted(text));
    }
    value = value * 16 + static_cast<uint32_t>(nibble);
  }
  if (digits.empty() || value == 0) {
    throw UsageError(std::string(option) + " wants a hex port or none, not " + quoted(text));
  }
  return static_cast<uint16_t>(value);
}

uint64_t parse_count(std::string_view option, std::string_view text, uint64_t max) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > max) {
      throw UsageError(std::string(option) + " wants a number, not " + quoted(text));
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (text.empty()) throw UsageError(std::string(option) + " wants a number");
  if (value > max) {
    throw UsageError(std::string(option) + " " + std::string(text) + " is larger than " +
                     std::to_string(max));
  }
  return value;
}

// "A:B", "A:" or ":B", inclusive.
void parse_frame_range(std::string_view text, Options& options) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || (colon == 0 && text.size() == 1)) {
    throw UsageError("--frame-range wants A:B, not " + quoted(text));
  }
  const std::string_view a = text.substr(0, colon);
  const std::string_view b = text.substr(colon + 1);
  const uint64_t kMaxFrame = 1'000'000'000'000ULL;
  options.first_frame = a.empty() ? 0 : parse_count("--frame-range", a, kMaxFrame);
  options.last_frame = b.empty() ? UINT64_MAX : parse_count("--frame-range", b, kMaxFrame);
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
  std::string text = port_option(*clash.card) + " " + pc::port_text(clash.card_port);
  if (clash.other != nullptr && !clash.other->built_in()) {
    text += " and " + port_option(*clash.other) + " " + pc::port_text(clash.other_port);
  }
  return text;
}

struct OptionSpec {
  std::string name;
  bool takes_value;
  std::function<void(Options&, std::string_view)> apply;
};

std::vector<OptionSpec> make_option_specs() {
  std::vector<OptionSpec> specs = {
      {"--headless", false, [](Options& o, std::string_view) { o.headless = true; }},
      {"--help", false, [](Options& o, std::string_view) { o.help = true; }},
      {"--version", false, [](Options& o, std::string_view) { o.version = true; }},
      {"--data", true, [](Options& o, std::string_view v) { o.data_dir = v; }},
      {"--keys", true, [](Options& o, std::string_view v) { o.keys = std::string(v); }},
      {"--keys-file", true, [](Options& o, std::string_view v) { o.keys_file = std::string(v); }},
      {"--until", true,
       [](Options& o, std::string_view v) {
         const ShowMoment until = parse_show_moment(v, "--until time");
         o.until_ns.reset();
         o.until_scene = until.scene;
         if (until.scene == 0) o.until_ns = until.time_ns;
       }},
      {"--from", true,
       [](Options& o, std::string_view v) { o.from = parse_show_moment(v, "--from time"); }},
      {"--chapters", true, [](Options& o, std::string_view v) { o.chapters_path = v; }},
      {"--record-keys", true, [](Options& o, std::string_view v) { o.record_keys_path = v; }},
      {"--trace", true, [](Options& o, std::string_view v) { o.trace_path = v; }},
      {"--frames", true, [](Options& o, std::string_view v) { o.frames_dir = v; }},
      {"--frame-range", true, [](Options& o, std::string_view v) { parse_frame_range(v, o); }},
      {"--wav", true, [](Options& o, std::string_view v) { o.wav_path = v; }},
      {"--video", true, [](Options& o, std::string_view v) { o.video_path = v; }},
      {"--stats", false, [](Options& o, std::string_view) { o.stats = true; }},
      {"--force", false, [](Options& o, std::string_view) { o.force = true; }},
      {"--heap-kb", true,
       [](Options& o, std::string_view v) {
         o.heap_kb = static_cast<uint32_t>(parse_count("--heap-kb", v, kMaxHeapKb));
         if (o.heap_kb == 0) throw UsageError("--heap-kb must be at least 1");
       }},
      {"--clock", true,
       [](Options& o, std::string_view v) {
         if (v != "fixed" && v != "host") {
           throw UsageError("--clock wants fixed or host, not " + quoted(v));
         }
         o.host_clock = v == "host";
       }},
      {"--no-fpu", false, [](Options& o, std::string_view) { o.no_fpu = true; }},
      {"--fullscreen", false, [](Options& o, std::string_view) { o.fullscreen = true; }},
      {"--scale", true,
       [](Options& o, std::string_view v) {
         o.scale = static_cast<int>(parse_count("--scale", v, Options::kMaxScale));
         if (o.scale == 0) throw UsageError("--scale must be at least 1");
       }},
  };
  for (const pc::DeviceDescriptor* card : pc::kDeviceTable) {
    if (card->built_in()) continue;
    specs.push_back({port_option(*card), true,
                     [option = port_option(*card), setting = card->setting](
                         Options& o, std::string_view v) { o.*setting = parse_port(option, v); }});
  }
  return specs;
}

const std::vector<OptionSpec>& option_specs() {
  static const std::vector<OptionSpec> specs = make_option_specs();
  return specs;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool range_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inline_value;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : option_specs()) {
      if (s.name == arg) option = &s;
    }
    if (option == nullptr) {
      if (arg.starts_with("-")) throw UsageError("unknown option " + quoted(arg));
      throw UsageError("unexpected argument " + quoted(arg));
    }
    std::string_view value;
    if (option->takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw UsageError(std::string(arg) + " needs a value");
      }
    } else if (inline_value) {
      throw UsageError(std::string(arg) + " takes no value");
    }
    option->apply(options, value);
    if (arg == "--frame-range") range_given = true;
  }
  if (options.keys && options.keys_file) {
    throw UsageError("--keys and --keys-file cannot be used together");
  }
  if (options.from) {
    // The outputs begin at --from: an end at or before it leaves them empty.
    const ShowMoment& from = *options.from;
    const bool empty =
        (from.scene == 0 && options.until_ns && *options.until_ns <= from.time_ns) ||
        (from.scene != 0 && options.until_scene != 0 && options.until_scene <= from.scene);
    if (empty) throw UsageError("--until ends the run before --from");
  }
  if (range_given && options.frames_dir.empty()) {
    throw UsageError("--frame-range needs --frames DIR");
  }
  // The machine would refuse the cards where they are: say which options placed them.
  if (const std::optional<pc::PortClash> clash = pc::find_port_clash(options)) {
    throw UsageError(clash_options(*clash) + ": " + clash->text);
  }
  return options;
}

std::vector<ScriptKey> load_key_script(const Options& options) {
  if (options.keys) return parse_key_script(*options.keys);
  if (!options.keys_file) return {};
  const std::filesystem::path path = *options.keys_file;
  const std::string_view name = *options.keys_file;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw UsageError("key file " + quoted(name) + " is a folder");
  }
  // A byte-order mark some editors put at the start of a UTF-8 file is no key. One byte
  // more than a script (and a mark) may hold tells a script that is too long.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::ifstream file(path, std::ios::binary);
  std::string text(kByteOrderMark.size() + kMaxKeyScriptBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file.is_open() || file.bad()) throw UsageError("cannot read key file " + quoted(name));
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  return parse_key_script(text);
}

pc::MachineConfig machine_config(const Options& options) {
  pc::MachineConfig config;
  static_cast<pc::CardPorts&>(config) = options;
  config.heap_kb = options.heap_kb;
  config.data_dir = options.data_dir;
  config.command_line = "IRONVALV";
  config.fixed_clock = !options.host_clock;
  config.coprocessor = !options.no_fpu;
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

// "  --sb-port HEX|none    Sound Blaster base port (default 220)" for each card.
std::string card_port_lines() {
  std::string lines;
  for (const pc::DeviceDescriptor* card : pc::kDeviceTable) {
    if (card->built_in()) continue;
    std::string line = "  " + port_option(*card) + " HEX|none";
    line.resize(std::max<size_t>(line.size() + 1, 24), ' ');
    line += std::string(card->title) + (card->end_at(0) == 1 ? " port" : " base port") +
            " (default " + (card->fitted ? pc::port_text(card->default_port) : "none") + ")\n";
    lines += line;
  }
  return lines;
}

std::string usage_text() {
  return R"(usage: ironvalve [options]
  (without --headless the demo opens in a window with sound)
  --headless            no window and no sound device; runs as fast as it can
  --data DIR            the folder the program sees as its current directory
  --keys SCRIPT         keys to press, e.g. '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>'
  --keys-file FILE      the key script from a file
  --until T             end the program through its exit chain at T: seconds, m:ss,
                        or scene:N (when scene N begins)
  --from T              the outputs (and the window) begin at T (seconds, m:ss or
                        scene:N): the run before it is replayed silently
  --trace FILE|-        write the trace of events (- for standard error)
  --frames DIR          write every frame as DIR/frame-NNNNNN.png
  --frame-range A:B     only frames A to B (counted from 0 at power-on)
  --wav FILE            write what the speakers get (48000 Hz, 16-bit stereo)
  --video FILE          render the run headless into a video through ffmpeg
                        (1440x1080, 70.086 fps; .mp4: H.264 + AAC, .mkv: FFV1 + FLAC),
                        one chapter per scene
  --chapters FILE       write the scenes of the frames as ffmpeg's metadata file
  --record-keys FILE    write the keys the program got (typed live too) as a key
                        script for --keys-file
  --force               let --trace, --frames, --wav, --video, --chapters and
                        --record-keys replace existing files
  --stats               print frame, audio and CPU figures at the end
)" + card_port_lines() +
         R"(                        (the demo offers only the Sound Blaster; no two devices
                        may answer the same port)
  --heap-kb N           heap size in KB (default 560)
  --clock fixed|host    real-time clock start: 1996-06-01 12:00:00 or the host's time
  --no-fpu              a machine without a numeric co-processor
  --fullscreen          the window starts full screen
  --scale N             the window is N times 320x240 (default 3, at most 8)
  --version             print the version and exit
  --help                print this help and exit
)";
}

}  // namespace host
