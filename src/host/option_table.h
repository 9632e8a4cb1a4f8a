// A program's options as one table: each entry is the option's name, the name of its
// value, what --help and the manual page say of it, and what it sets. The parser, the
// help and the manual page all read the table, so an option is added in one place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/manual.h"
#include "host/quoted_text.h"
#include "host/usage_error.h"

namespace host {

template <typename Options>
struct OptionEntry {
  std::string name;   // "--data"
  std::string value;  // the value's name ("DIR"), or "" for an option that takes none
  std::string text;   // what it does: its line in --help and the manual page
  std::function<void(Options&, std::string_view)> apply;
  std::string alias = {};  // a short form ("-h"), or ""
};

// The table as the manual lists it: "--data DIR", "-h, --help".
template <typename Options>
std::vector<ManualItem> option_items(const std::vector<OptionEntry<Options>>& table) {
  std::vector<ManualItem> items;
  for (const OptionEntry<Options>& entry : table) {
    std::string term = entry.alias.empty() ? entry.name : entry.alias + ", " + entry.name;
    if (!entry.value.empty()) term += " " + entry.value;
    items.push_back({term, entry.text});
  }
  return items;
}

// Applies the arguments in order: "--name VALUE" or "--name=VALUE" for an option that
// takes a value, "--name" for one that does not. Any other word goes to `word`, or is
// refused when there is no `word`; a word of more than "-" that starts with '-' and
// names no option is refused. Returns the names of the options given, in order.
// Throws UsageError naming the problem.
template <typename Options>
std::vector<std::string> apply_options(const std::vector<OptionEntry<Options>>& table,
                                       const std::vector<std::string>& args, Options& options,
                                       const std::function<void(const std::string&)>& word = {}) {
  std::vector<std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inline_value;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const OptionEntry<Options>* entry = nullptr;
    for (const OptionEntry<Options>& e : table) {
      if (e.name == arg || (!e.alias.empty() && e.alias == arg)) entry = &e;
    }
    if (entry == nullptr) {
      if (arg.size() > 1 && arg.starts_with("-")) {
        throw UsageError("unknown option " + quoted_text(arg));
      }
      if (!word) throw UsageError("unexpected argument " + quoted_text(args[i]));
      word(args[i]);
      continue;
    }
    std::string_view value;
    if (!entry->value.empty()) {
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
    entry->apply(options, value);
    given.push_back(entry->name);
  }
  return given;
}

}  // namespace host
