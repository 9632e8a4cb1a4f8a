// The demo in a web page: the page passes the options of its address as arguments
// (the headless host's --keys, --until, --from, --sb-port, ... and the page's own
// --fast, --keep-frames LIST and --show: the show as the video plays it, the greetings
// ended after one cycle); the data folder is the one built into the page.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "driver/ironvalve.h"
#include "host/options.h"
#include "host/text_screen.h"
#include "host/usage_error.h"
#include "host/web/page_bridge.h"
#include "host/web/web_host.h"
#include "platform/machine.h"

namespace {

constexpr const char* kDataDir = "/data";

// "1,20,300" to its numbers; UsageError otherwise.
std::set<uint64_t> parse_frame_list(const std::string& text) {
  std::set<uint64_t> frames;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(pos, end - pos);
    char* stop = nullptr;
    const unsigned long long n = std::strtoull(item.c_str(), &stop, 10);
    if (item.empty() || *stop != '\0') throw host::UsageError("bad frame number '" + item + "'");
    frames.insert(n);
    pos = end + 1;
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  host::web::WebSettings settings;
  std::vector<std::string> args;
  host::Options options;
  std::vector<host::ScriptKey> keys;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--fast") {
        settings.deterministic = true;
      } else if (arg == "--keep-frames" && i + 1 < argc) {
        settings.keep_frames = parse_frame_list(argv[++i]);
      } else if (arg == "--show") {
        settings.recording_keys = true;
      } else {
        args.push_back(arg);
      }
    }
    args.insert(args.end(), {"--headless", "--data", kDataDir});
    options = host::parse_options(args);
    keys = host::load_key_script(options);
  } catch (const host::UsageError& error) {
    const std::string message = std::string("ironvalve: ") + error.what();
    std::fprintf(stderr, "%s\n", message.c_str());
    host::web::page_finished(host::kUsageExitStatus, message.c_str(), 0);
    return host::kUsageExitStatus;
  }
  settings.until_ns = options.until_ns;
  settings.from = options.from;
  host::web::WebHost web_host(settings, std::move(keys));
  const pc::MachineConfig config = host::machine_config(options);
  host::RunOutcome outcome;
  for (;;) {
    try {
      outcome = host::run_attached(web_host, config, &driver::ProgramMain);
      break;
    } catch (const host::Restart&) {
      // A seek back: the session again from power-on.
    }
  }
  const std::string screen = host::final_text_screen();
  host::web::page_finished(outcome.code, screen.c_str(), static_cast<double>(pc::now_ns()) / 1e9);
  return outcome.code;
}
