#include "irvplay/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/quoted_text.h"
#include "host/usage_error.h"

namespace irvplay {

namespace {

constexpr uint16_t kDefaultSbPort = 0x220;
constexpr uint16_t kDefaultDacPort = 0x378;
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
    throw host::UsageError("--rate takes a whole number of hertz, not " + host::quoted_text(text));
  }
  const unsigned long rate = std::strtoul(text.c_str(), nullptr, 10);
  if (rate < kMinRate_hz || rate > 65535) {
    throw host::UsageError("--rate must lie between 50 and 65535 Hz");
  }
  return static_cast<uint16_t>(rate);
}

double parse_seconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > kMaxSeconds) {
    throw host::UsageError("--seconds takes a positive number of seconds, not " +
                           host::quoted_text(text));
  }
  return seconds;
}

}  // namespace

uint16_t Options::device_port() const {
  if (port) return *port;
  return device == Device::kSoundBlaster ? kDefaultSbPort : kDefaultDacPort;
}

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool have_file = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw host::UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--device") {
      const std::string& device = value();
      if (device == "sb") {
        options.device = Device::kSoundBlaster;
      } else if (device == "dac") {
        options.device = Device::kPortDac;
      } else {
        throw host::UsageError("--device is sb or dac, not " + host::quoted_text(device));
      }
    } else if (arg == "--port") {
      options.port = parse_port(value());
    } else if (arg == "--rate") {
      options.rate_hz = parse_rate(value());
    } else if (arg == "--wav") {
      options.wav_path = value();
      if (options.wav_path.empty()) throw host::UsageError("--wav needs a file name");
    } else if (arg == "--seconds") {
      options.seconds = parse_seconds(value());
    } else if (arg == "--trace-rows") {
      options.trace_rows = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw host::UsageError("unknown option " + host::quoted_text(arg));
    } else if (have_file) {
      throw host::UsageError("one module file only (" + host::quoted_text(options.file) + ", " +
                             host::quoted_text(arg) + ")");
    } else {
      options.file = arg;
      have_file = true;
    }
  }
  if (!options.help && !have_file) throw host::UsageError("no module file given");
  return options;
}

std::string usage_text() {
  return "usage: irvplay FILE [--device sb|dac] [--port HEX] [--rate HZ] [--wav OUT]\n"
         "               [--seconds S] [--trace-rows] [--force]\n"
         "Plays a four-channel MOD file on the virtual PC through the Sound Blaster (sb,\n"
         "port 220) or an 8-bit DAC on a port (dac, port 378), mixed at HZ (15000), to the\n"
         "speakers. On a terminal one line shows the order, pattern, row and time as it\n"
         "plays; q or Esc stops, as does Ctrl+C.\n"
         "  --wav OUT     instead, write what the device plays as fast as it renders:\n"
         "                8-bit mono at the timer's rate (an existing OUT only with --force)\n"
         "  --force       let --wav replace an existing file\n"
         "  --seconds S   stop after S seconds; without it the song plays until it comes\n"
         "                back to an order it has already played\n"
         "  --trace-rows  print 'SECONDS row ORDER PATTERN ROW' at every row\n";
}

}  // namespace irvplay
