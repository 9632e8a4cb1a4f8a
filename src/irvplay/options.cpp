#include "irvplay/options.h"

#include <cstdlib>

#include "host/quoted_text.h"
#include "host/usage_error.h"

namespace irvplay {

namespace {

constexpr uint16_t kDefaultSbPort = 0x220;
constexpr uint16_t kDefaultDacPort = 0x378;
constexpr uint16_t kDefaultGusPort = 0x240;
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
    throw host::UsageError("--rate takes 50 to 65535 Hz (the Sound Blaster up to 44000), not " +
                           text);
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
  if (port) return *port;
  switch (device) {
    case Device::kSoundBlaster:
      return kDefaultSbPort;
    case Device::kPortDac:
      return kDefaultDacPort;
    case Device::kGus:
      return kDefaultGusPort;
  }
  return kDefaultSbPort;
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
      if (device == "sb") {
        options.device = Device::kSoundBlaster;
      } else if (device == "dac") {
        options.device = Device::kPortDac;
      } else if (device == "gus") {
        options.device = Device::kGus;
      } else {
        throw host::UsageError("--device is sb, dac or gus, not " + host::quoted_text(device));
      }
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
  if (options.device == Device::kGus && options.rate_given) {
    throw host::UsageError("--rate is for sb and dac; the wavetable card mixes at 44100 Hz");
  }
  return options;
}

std::string usage_text() {
  return "usage: irvplay FILE... [--device sb|dac|gus] [--port HEX] [--rate HZ] [--wav OUT]\n"
         "               [--seconds S] [--loop N|inf] [--start ORDER] [--trace-rows] [--force]\n"
         "       irvplay --info FILE...    irvplay --version\n"
         "Plays four-channel MOD files, one after the other, on the virtual PC through the\n"
         "Sound Blaster (sb, port 220) or an 8-bit DAC on a port (dac, port 378), mixed at\n"
         "HZ (15000), or through the wavetable card (gus, port 240), which holds the\n"
         "samples in its own memory and mixes the four voices itself in stereo at 44100 Hz,\n"
         "to the speakers. On a terminal one line shows the time, the order, pattern and\n"
         "row (and the card) as it plays. Keys: Space pauses and resumes, Left/Right go to\n"
         "the previous/next order, n/p to the next/previous file, +/- louder/softer, q or\n"
         "Esc stops (so does Ctrl+C).\n"
         "  --wav OUT       instead, write what the device plays as fast as it renders:\n"
         "                  8-bit mono at the timer's rate (sb, dac), or 16-bit stereo at\n"
         "                  44100 Hz from the first tick on (gus); - for standard output;\n"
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
