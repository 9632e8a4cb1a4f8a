#include "irvplay/options.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/quoted_text.h"
#include "host/usage_error.h"

namespace irvplay {

namespace {

constexpr uint32_t kMinRate_hz = 50;  // one sequencer tick needs at least one sample
constexpr double kMaxSeconds = 24 * 3600;

uint16_t parse_port(const std::string& text) {
  std::string digits = text;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 4 ||
      digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw host::UsageError("--port takes a hexadecimal port such as 220, not " +
                           host::quoted_text(text));
  }
  const auto port = static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
  if (port == 0) throw host::UsageError("--port 0 is not a port");
  return port;
}

uint16_t parse_rate(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 5) {
    throw host::UsageError("--rate takes a whole number of hertz from 50 to 65535, not " +
                           host::quoted_text(text));
  }
  const unsigned long rate = std::strtoul(text.c_str(), nullptr, 10);
  if (rate < kMinRate_hz || rate > 65535) {
    throw host::UsageError("--rate takes 50 to 65535 Hz (the " + std::string(pc::kSbDevice.title) +
                           " up to 44000), not " + text);
  }
  return static_cast<uint16_t>(rate);
}

int parse_loops(const std::string& text) {
  if (text == "inf") return 0;
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(text.c_str(), nullptr, 10) == 0) {
    throw host::UsageError("--loop takes a count from 1 or inf, not " + host::quoted_text(text));
  }
  return static_cast<int>(std::strtoul(text.c_str(), nullptr, 10));
}

int parse_order(const std::string& text) {
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(text.c_str(), nullptr, 10) > 127) {
    throw host::UsageError("--start takes an order from 0 to 127, not " + host::quoted_text(text));
  }
  return static_cast<int>(std::strtoul(text.c_str(), nullptr, 10));
}

// "sb, dac or gus": the names of the cards that pass the test, joined as a list.
template <typename Test>
std::string card_names(Test passes, const char* joint, const char* last_joint) {
  std::vector<std::string_view> names;
  for (const PlayedCard& played : kPlayedCards) {
    if (passes(*played.card)) names.push_back(played.card->name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? last_joint : joint;
    text += names[i];
  }
  return text;
}

bool mixes_itself(const pc::DeviceDescriptor& card) {
  return card.output == pc::SoundOutput::kStereo;
}

// "(gus, port 240)"
std::string name_and_port(const pc::DeviceDescriptor& card) {
  return "(" + std::string(card.name) + ", port " + pc::port_text(card.default_port) + ")";
}

// Decimal only, as "90" or "2.5": no sign, blanks, exponent, hexadecimal or "inf".
double parse_seconds(const std::string& text) {
  const size_t point = text.find('.');
  const bool decimal =
      text.find_first_not_of("0123456789.") == std::string::npos &&
      text.find_first_of("0123456789") != std::string::npos &&
      (point == std::string::npos || text.find('.', point + 1) == std::string::npos);
  const double seconds = decimal ? std::strtod(text.c_str(), nullptr) : 0;
  if (!decimal || seconds <= 0 || seconds > kMaxSeconds) {
    throw host::UsageError("--seconds takes a positive decimal number of seconds up to " +
                           std::to_string(static_cast<int>(kMaxSeconds)) + ", not " +
                           host::quoted_text(text));
  }
  return seconds;
}

}  // namespace

uint16_t Options::device_port() const {
  return port.value_or(card().default_port);
}

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw host::UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--info") {
      options.info = true;
    } else if (arg == "--loop") {
      options.loops = parse_loops(value());
    } else if (arg == "--start") {
      options.start_order = parse_order(value());
    } else if (arg == "--device") {
      const std::string& device = value();
      const auto named = std::find_if(kPlayedCards.begin(), kPlayedCards.end(),
                                      [&](const PlayedCard& c) { return c.card->name == device; });
      if (named == kPlayedCards.end()) {
        throw host::UsageError("--device is " +
                               card_names([](auto&) { return true; }, ", ", " or ") + ", not " +
                               host::quoted_text(device));
      }
      options.device = &*named;
    } else if (arg == "--port") {
      options.port = parse_port(value());
    } else if (arg == "--rate") {
      options.rate_hz = parse_rate(value());
      options.rate_given = true;
    } else if (arg == "--wav") {
      options.wav_path = value();
      if (options.wav_path.empty()) throw host::UsageError("--wav needs a file name (or -)");
    } else if (arg == "--seconds") {
      options.seconds = parse_seconds(value());
    } else if (arg == "--trace-rows") {
      options.trace_rows = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw host::UsageError("unknown option " + host::quoted_text(arg));
    } else {
      options.files.push_back(arg);
    }
  }
  if (!options.files.empty()) options.file = options.files.front();
  if (!options.help && !options.version && options.files.empty()) {
    throw host::UsageError("no module file given");
  }
  if (mixes_itself(options.card()) && options.rate_given) {
    throw host::UsageError("--rate is for " +
                           card_names([](auto& c) { return !mixes_itself(c); }, ", ", " and ") +
                           "; the " + std::string(options.card().title) + " mixes at " +
                           std::to_string(options.card().rate_hz) + " Hz");
  }
  // The machine would refuse the card where it is.
  pc::CardPorts cards = pc::CardPorts::none();
  cards.*options.card().setting = options.device_port();
  if (const std::optional<pc::PortClash> clash = pc::find_port_clash(cards)) {
    throw host::UsageError("--port " + pc::port_text(options.device_port()) + ": " + clash->text);
  }
  return options;
}

std::string card_summary(const pc::DeviceDescriptor& card) {
  if (!mixes_itself(card)) return "";
  return std::string(card.name) + " stereo " + std::to_string(card.rate_hz) + " Hz";
}

std::string usage_text() {
  // The cards' names, titles, default ports and the card's rate come from the device table.
  const pc::DeviceDescriptor& sb = pc::kSbDevice;
  const pc::DeviceDescriptor& dac = pc::kDacDevice;
  const pc::DeviceDescriptor& gus = pc::kGusDevice;
  const std::string gus_rate = std::to_string(gus.rate_hz) + " Hz";
  const std::string all = card_names([](auto&) { return true; }, "|", "|");
  return "usage: irvplay FILE... [--device " + all +
         "] [--port HEX] [--rate HZ] [--wav OUT]\n"
         "               [--seconds S] [--loop N|inf] [--start ORDER] [--trace-rows] [--force]\n"
         "       irvplay --info FILE...    irvplay --version\n"
         "Plays four-channel MOD files, one after the other, on the virtual PC through the\n" +
         std::string(sb.title) + " " + name_and_port(sb) + " or an 8-bit " +
         std::string(dac.title) + " on a port " + name_and_port(dac) + ", mixed at\n" +
         "HZ (15000), or through the " + std::string(gus.title) + " " + name_and_port(gus) +
         ", which holds the\n" +
         "samples in its own memory and mixes the four voices itself in stereo at " + gus_rate +
         ",\n" +
         "to the speakers. On a terminal one line shows the time, the order, pattern and\n"
         "row (and the card) as it plays. Keys: Space pauses and resumes, Left/Right go to\n"
         "the previous/next order, n/p to the next/previous file, +/- louder/softer, q or\n"
         "Esc stops (so does Ctrl+C).\n"
         "  --wav OUT       instead, write what the device plays as fast as it renders:\n"
         "                  8-bit mono at the timer's rate (" +
         card_names([](auto& c) { return !mixes_itself(c); }, ", ", ", ") +
         "), or 16-bit stereo at\n" + "                  " + gus_rate +
         " from the first tick on (" + std::string(gus.name) + "); - for standard output;\n" +
         "                  an existing OUT only with --force\n"
         "  --force         let --wav replace an existing file\n"
         "  --seconds S     stop after S seconds; without it the song plays until it\n"
         "                  comes back to a row it has already played\n"
         "  --loop N|inf    play the song N times (1), or until stopped\n"
         "  --start ORDER   begin at that order of the order table (0)\n"
         "  --info          print the title, format, orders, patterns, length and\n"
         "                  samples of each file instead of playing it\n"
         "  --trace-rows    print 'SECONDS row ORDER PATTERN ROW' at every row\n"
         "  --version       print the version\n";
}

}  // namespace irvplay
