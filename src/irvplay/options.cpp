// Parsing irvplay's command line: the device, its port, rate, loops, order and seconds.
#include "irvplay/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/option_table.h"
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

std::optional<int64_t> parse_time(std::string_view text) {
  const size_t colon = text.find(':');
  const std::string seconds_text(colon == std::string_view::npos ? text : text.substr(colon + 1));
  const size_t point = seconds_text.find('.');
  const bool decimal =
      seconds_text.find_first_not_of("0123456789.") == std::string::npos && !seconds_text.empty() &&
      std::isdigit(static_cast<unsigned char>(seconds_text[0])) != 0 &&
      (point == std::string::npos || seconds_text.find('.', point + 1) == std::string::npos);
  if (!decimal || seconds_text.size() > 12) return std::nullopt;
  double seconds = std::strtod(seconds_text.c_str(), nullptr);
  if (colon != std::string_view::npos) {
    const std::string minutes(text.substr(0, colon));
    if (minutes.empty() || minutes.size() > 4 ||
        minutes.find_first_not_of("0123456789") != std::string::npos || seconds >= 60 ||
        seconds_text.size() < 2 || seconds_text[1] == '.') {
      return std::nullopt;  // m:ss: two digits of seconds
    }
    seconds += 60.0 * std::strtod(minutes.c_str(), nullptr);
  }
  if (seconds > kMaxSeconds) return std::nullopt;
  return static_cast<int64_t>(seconds * 1e9 + 0.5);
}

uint16_t Options::device_port() const {
  return port.value_or(card().default_port);
}

namespace {

using Entry = host::OptionEntry<Options>;

// "sb, the Sound Blaster (default, port 220); dac, an 8-bit port DAC (port 378); ..."
std::string device_text() {
  std::string text = "the card that plays: ";
  for (size_t i = 0; i < kPlayedCards.size(); ++i) {
    const pc::DeviceDescriptor& card = *kPlayedCards[i].card;
    if (i > 0) text += "; ";
    text += std::string(card.name) + ", the " + std::string(card.title) + " (" +
            (i == 0 ? "the default, " : "") + "port " + pc::port_text(card.default_port) + ")";
    if (mixes_itself(card)) {
      text +=
          ", which holds the samples in its own memory and mixes the four voices itself "
          "in stereo at " +
          std::to_string(card.rate_hz) + " Hz";
    }
  }
  return text;
}

std::vector<Entry> make_option_table() {
  const std::string software = card_names([](auto& c) { return !mixes_itself(c); }, ", ", " and ");
  const std::string stereo = card_names([](auto& c) { return mixes_itself(c); }, ", ", " and ");
  const std::string all = card_names([](auto&) { return true; }, "|", "|");
  return {
      {"--device", all, device_text(),
       [](Options& o, std::string_view v) {
         const auto named = std::find_if(kPlayedCards.begin(), kPlayedCards.end(),
                                         [&](const PlayedCard& c) { return c.card->name == v; });
         if (named == kPlayedCards.end()) {
           const std::string names = card_names([](auto&) { return true; }, ", ", " or ");
           throw host::UsageError("--device is " + names + ", not " + host::quoted_text(v));
         }
         o.device = &*named;
       }},
      {"--port", "HEX",
       "the card's port, hexadecimal (default: the card's own, above). A port on which the "
       "card would share a port with the timer, the interrupt controller or the VGA, or run "
       "past FFFF, is refused",
       [](Options& o, std::string_view v) { o.port = parse_port(std::string(v)); }},
      {"--rate", "HZ",
       "the mixing rate of " + software + ", 50 to 65535 Hz, up to 44000 with the " +
           std::string(pc::kSbDevice.title) + " (default 15000)",
       [](Options& o, std::string_view v) {
         o.rate_hz = parse_rate(std::string(v));
         o.rate_given = true;
       }},
      {"--wav", "OUT",
       "instead of the speakers, write what the card plays to a WAV file, as fast as the "
       "machine renders it: 8-bit mono at the timer's rate (" +
           software + "; 15104 Hz for 15000) or 16-bit stereo at " +
           std::to_string(pc::kGusDevice.rate_hz) + " Hz (" + stereo +
           "), from the first tick on; - for standard output (not a terminal). Several modules "
           "need OUT to be a folder: one WAV in it per module, named after the module. An "
           "existing file is replaced only with --force, a device or FIFO is written in place",
       [](Options& o, std::string_view v) {
         o.wav_path = v;
         if (o.wav_path.empty()) throw host::UsageError("--wav needs a file name (or -)");
       }},
      {"--force", "", "let --wav replace an existing file",
       [](Options& o, std::string_view) { o.force = true; }},
      {"--seconds", "S",
       "stop after S seconds, a decimal number up to " +
           std::to_string(static_cast<int>(kMaxSeconds)) +
           "; without it the song plays until it comes back to a row it has already played in "
           "the same order with the same pattern loops running, or for an hour at most",
       [](Options& o, std::string_view v) { o.seconds = parse_seconds(std::string(v)); }},
      {"--loop", "N|inf",
       "play the song N times (default 1), or until stopped; with --wav, inf needs --seconds",
       [](Options& o, std::string_view v) { o.loops = parse_loops(std::string(v)); }},
      {"--start", "ORDER",
       "begin at that order of the order table, 0 to 127 (default 0); a song with fewer orders "
       "begins at its last one, with a note. Play is silent up to there, so every channel "
       "and effect is as a play from the start leaves it, and the clock shows the time in "
       "the song",
       [](Options& o, std::string_view v) {
         o.start_order = parse_order(std::string(v));
         o.start_given = true;
       }},
      {"--seek", "TIME",
       "begin at that time in the song, as m:ss or in seconds (1:30, 90, 2.5), the same way; "
       "a song that ends before it begins at its last order, with a note",
       [](Options& o, std::string_view v) {
         o.seek_ns = parse_time(v);
         if (!o.seek_ns) {
           throw host::UsageError("--seek takes a time as m:ss or seconds (1:30, 90, 2.5), not " +
                                  host::quoted_text(v));
         }
       }},
      {"--info", "",
       "print each file's title, format, orders, patterns, length and sample table (name, "
       "length, loop, volume, finetune) instead of playing it",
       [](Options& o, std::string_view) { o.info = true; }},
      {"--view", "",
       "under the progress line, show the rows of the playing pattern around the one being "
       "heard (note, sample and effect of each channel, as C-3 01 A0F) and a level meter per "
       "channel; v shows and hides it while playing. Only on a terminal: with --wav, or "
       "without the progress line, there is nothing to draw",
       [](Options& o, std::string_view) { o.view = true; }},
      {"--trace-rows", "", "print 'SECONDS row ORDER PATTERN ROW' on standard output at every row",
       [](Options& o, std::string_view) { o.trace_rows = true; }},
      {"--version", "", "print the version and exit",
       [](Options& o, std::string_view) { o.version = true; }},
      {"--help", "", "print this help and exit",
       [](Options& o, std::string_view) { o.help = true; }, "-h"},
  };
}

const std::vector<Entry>& option_table() {
  static const std::vector<Entry> table = make_option_table();
  return table;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  host::apply_options(option_table(), args, options,
                      [&](const std::string& file) { options.files.push_back(file); });
  if (!options.files.empty()) options.file = options.files.front();
  if (!options.help && !options.version && options.files.empty()) {
    throw host::UsageError("no module file given");
  }
  if (options.start_given && options.seek_ns) {
    throw host::UsageError("--start and --seek both say where play begins: give one");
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

std::vector<host::ManualItem> option_items() {
  return host::option_items(option_table());
}

std::string device_summary(const Options& options) {
  const pc::DeviceDescriptor& card = options.card();
  const int rate_hz = mixes_itself(card) ? card.rate_hz : options.rate_hz;
  char khz[32];
  std::snprintf(khz, sizeof khz, "%g", rate_hz / 1000.0);
  return std::string(card.name) + " " + khz + " kHz";
}

}  // namespace irvplay
