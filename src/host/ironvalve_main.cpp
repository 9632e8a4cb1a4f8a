// ironvalve: the demo on the virtual PC.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/ironvalve.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "host/usage_error.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  host::Options options;
  std::vector<host::ScriptKey> keys;
  try {
    options = host::parse_options(args);
    if (options.help) {
      std::fputs(host::usage_text().c_str(), stdout);
      return 0;
    }
    keys = host::load_key_script(options);
    if (!std::filesystem::is_directory(options.data_dir)) {
      throw host::UsageError("data folder '" + options.data_dir + "' not found");
    }
  } catch (const host::UsageError& error) {
    std::fprintf(stderr, "ironvalve: %s (see --help)\n", error.what());
    return host::kUsageExitStatus;
  }
  return host::run_headless(options, std::move(keys), &driver::ProgramMain);
}
