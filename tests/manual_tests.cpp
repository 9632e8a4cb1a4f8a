// The manuals: --help and the manual page of each program come from one description,
// list the same options, and those are the options the parser takes; the renderers'
// wrapping and roff escapes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/help_text.h"
#include "host/manual.h"
#include "host/options.h"
#include "host/usage_error.h"
#include "irvplay/manual.h"
#include "irvplay/options.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::shell_quoted;

struct Program {
  const char* name;
  std::function<host::Manual()> manual;
  std::function<void(const std::vector<std::string>&)> parse;
  std::vector<std::string> more_args;  // what a command line needs besides the option
};

const Program kPrograms[] = {
    {"ironvalve",
     host::ironvalve_manual,
     [](const std::vector<std::string>& args) { host::parse_options(args); },
     {}},
    {"irvplay",
     irvplay::irvplay_manual,
     [](const std::vector<std::string>& args) { irvplay::parse_options(args); },
     {"song.mod"}},
};

// What the built program prints for --help.
std::string help_of(const Program& program) {
  const fs::path out =
      fs::path(::testing::TempDir()) / ("irv_help_" + std::to_string(::getpid()) + ".txt");
  const std::string command = shell_quoted(std::string(IRV_BINARY_DIR) + "/" + program.name) +
                              " --help >" + shell_quoted(out.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string text = read_file(out);
  fs::remove(out);
  return text;
}

std::string man_page_of(const Program& program) {
  return read_file(fs::path(IRV_BINARY_DIR) / "man" / (std::string(program.name) + ".1"));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options the help lists: the terms at the start of the lines of its "options:".
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> names;
  bool in_options = false;
  const std::regex term(R"(^  (-[-a-z0-9]+)(, (--[-a-z0-9]+))?( |$))");
  for (const std::string& line : lines_of(help)) {
    if (!line.empty() && line[0] != ' ') in_options = line == "options:";
    std::smatch m;
    if (in_options && std::regex_search(line, m, term)) {
      names.insert(m[1]);
      if (m[3].matched) names.insert(m[3]);
    }
  }
  return names;
}

// The options the manual page lists: the bold terms of its OPTIONS section.
std::set<std::string> man_options(const std::string& page) {
  std::set<std::string> names;
  bool in_options = false;
  bool after_tp = false;
  const std::regex bold(R"(\\fB((\\-)+[-a-z0-9]*(\\-[-a-z0-9]+)*)\\fR)");
  for (const std::string& line : lines_of(page)) {
    if (line.starts_with(".SH")) in_options = line == ".SH \"OPTIONS\"";
    if (in_options && after_tp) {
      for (std::sregex_iterator it(line.begin(), line.end(), bold), end; it != end; ++it) {
        names.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
      }
    }
    after_tp = line == ".TP";
  }
  return names;
}

// Every "--word" a text mentions.
std::set<std::string> mentioned(const std::string& text) {
  std::set<std::string> names;
  const std::regex option(R"((^|[^-a-z0-9\\])(--[a-z][-a-z0-9]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

// Whether the parser knows the option (a bad or missing value is still knowing it).
bool parser_knows(const Program& program, const std::string& option, bool takes_value) {
  std::vector<std::string> args = {option};
  if (takes_value) args.push_back("1");
  args.insert(args.end(), program.more_args.begin(), program.more_args.end());
  try {
    program.parse(args);
  } catch (const host::UsageError& error) {
    return std::string(error.what()).find("unknown option") == std::string::npos;
  }
  return true;
}

TEST(Manual, HelpManualPageAndParserKnowTheSameOptions) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string help = help_of(program);
    const std::string page = man_page_of(program);
    ASSERT_FALSE(page.empty()) << "no manual page in " << IRV_BINARY_DIR << "/man";
    const std::set<std::string> in_help = help_options(help);
    const std::set<std::string> in_page = man_options(page);
    EXPECT_GE(in_help.size(), 10u);
    EXPECT_EQ(in_help, in_page);
    // Each with the value the manual gives it, or none.
    std::set<std::string> with_value;
    for (const host::ManualSection& section : program.manual().sections) {
      if (section.title != "options") continue;
      for (const host::ManualItem& item : section.items) {
        const std::vector<std::string> names = host::option_names(item);
        const size_t comma = item.term.rfind(", ");
        const std::string last =
            comma == std::string::npos ? item.term : item.term.substr(comma + 2);
        const bool takes_value = last.find(' ') != std::string::npos;
        for (const std::string& name : names) {
          EXPECT_TRUE(in_help.contains(name)) << name;
          EXPECT_TRUE(parser_knows(program, name, takes_value)) << name;
          if (takes_value) with_value.insert(name);
        }
      }
    }
    // Whatever option the help or the page mentions anywhere is one of them.
    for (const std::string& text : {help, std::regex_replace(page, std::regex(R"(\\-)"), "-")}) {
      for (const std::string& name : mentioned(text)) {
        EXPECT_TRUE(in_help.contains(name)) << name << " is mentioned but not an option";
      }
    }
    EXPECT_FALSE(parser_knows(program, "--no-such-option", false));
  }
}

TEST(Manual, EveryLineOfTheHelpFitsEightyColumns) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    for (const std::string& line : lines_of(help_of(program))) {
      EXPECT_LT(line.size(), 80u) << line;
    }
  }
}

TEST(Manual, ManualPagesHaveNoMarkupErrors) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs groff";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const fs::path err =
        fs::path(::testing::TempDir()) / ("irv_groff_" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        "groff -man -Tutf8 -ww -z " +
        shell_quoted(std::string(IRV_BINARY_DIR) + "/man/" + program.name + ".1") + " 2>" +
        shell_quoted(err.string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(err), "");
    fs::remove(err);
  }
}

TEST(Manual, RendersItemsBesideTheirTermsAndEscapesRoff) {
  host::Manual manual;
  manual.name = "demo";
  manual.summary = "a test";
  manual.synopsis = {"[options]"};
  manual.description = {".starts with a dot, has a back\\slash and a run-time --flag"};
  manual.sections = {
      {"options",
       {},
       {{"--long-option-name VALUE", "goes on the next line"},
        {"-h, --help", "short"},
        {"--wide",
         std::string(25, 'w') + " " + std::string(25, 'v') + " " + std::string(25, 'u')}}},
  };
  manual.see_also = {"other(1)"};
  const std::string help = host::render_help(manual);
  EXPECT_NE(help.find("usage: demo [options]\n"), std::string::npos) << help;
  EXPECT_NE(
      help.find("  --long-option-name VALUE\n                        goes on the next line\n"),
      std::string::npos)
      << help;
  EXPECT_NE(help.find("  -h, --help            short\n"), std::string::npos) << help;
  EXPECT_NE(
      help.find("  --wide                " + std::string(25, 'w') + " " + std::string(25, 'v') +
                "\n                        " + std::string(25, 'u') + "\n"),
      std::string::npos)
      << help;

  const std::string page = host::render_man_page(manual, "9.9");
  EXPECT_EQ(page.rfind(".TH DEMO 1 \"\" \"demo 9.9\" \"User Commands\"\n", 0), 0u) << page;
  EXPECT_NE(page.find("\n\\&.starts with a dot, has a back\\eslash and a run-time \\-\\-flag\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n\\fB\\-\\-long\\-option\\-name\\fR \\fIVALUE\\fR\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nshort\n"), std::string::npos) << page;
  EXPECT_NE(page.find(".BR other \"(1)\"\n"), std::string::npos) << page;
  EXPECT_EQ(host::option_names({"-h, --help", ""}), (std::vector<std::string>{"-h", "--help"}));
  EXPECT_EQ(host::option_names({"--trace FILE|-", ""}), std::vector<std::string>{"--trace"});
  EXPECT_EQ(host::option_names({"Alt+Enter", ""}), std::vector<std::string>{});
}

}  // namespace
