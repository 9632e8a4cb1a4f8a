// A program's manual as data, the one source of both its --help text and its manual
// page: a synopsis, a description, and sections of terms with what each does (the
// options, the keys, the exit statuses).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ManualItem {
  std::string term;  // "--data DIR", "Alt+Enter", "64"
  std::string text;  // what it does, in sentences; the renderers wrap it
};

struct ManualSection {
  std::string title;                    // lower case: "options", "keys during the demo"
  std::vector<std::string> paragraphs;  // before the items
  std::vector<ManualItem> items;
};

struct Manual {
  std::string name;                      // "ironvalve"
  std::string summary;                   // what it is, in one line
  std::vector<std::string> synopsis;     // ways to call it, each after the name
  std::vector<std::string> description;  // paragraphs
  std::vector<ManualSection> sections;
  std::vector<std::string> see_also;  // other pages: "irvplay(1)"
};

// What --help prints: the synopsis as usage lines, the summary, the description and
// every section, wrapped to 80 columns with each item's text beside its term.
std::string render_help(const Manual& manual);

// The manual page in man(7) markup, for section 1.
std::string render_man_page(const Manual& manual, std::string_view version);

// The options an item's term names: "--data" of "--data DIR", "-h" and "--help" of
// "-h, --help".
std::vector<std::string> option_names(const ManualItem& item);

}  // namespace host
