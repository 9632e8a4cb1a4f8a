#include "host/manual.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace host {

namespace {

constexpr size_t kHelpWidth = 79;
constexpr size_t kTermIndent = 2;
constexpr size_t kTextColumn = 24;

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// `text` filled into lines of at most kHelpWidth columns, each starting `indent` columns
// in; the first line starts at `first_column` (already written).
std::string wrapped(std::string_view text, size_t indent, size_t first_column) {
  std::string out;
  size_t column = first_column;
  bool line_empty = true;
  for (const std::string& word : words_of(text)) {
    if (!line_empty && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out + "\n";
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Text for a roff line: backslashes escaped, and every '-' of a word that is an option
// ("--data", "-h") a minus sign, so that it can be copied from the page; a hyphen
// inside an ordinary word stays one.
std::string roff_text(std::string_view text) {
  std::string out;
  bool option_word = false;
  bool word_start = true;
  for (const char c : text) {
    if (c == ' ') {
      word_start = true;
      option_word = false;
    } else if (word_start && std::string_view("('\"[").find(c) == std::string_view::npos) {
      option_word = c == '-';
      word_start = false;
    }
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && option_word) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A line may not start with a control character.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// An item's term in bold, the values of an option's term in italics.
std::string roff_term(std::string_view term) {
  if (!term.starts_with('-')) return "\\fB" + roff_text(term) + "\\fR";
  std::string out;
  size_t start = 0;
  while (start <= term.size()) {
    size_t end = term.find(", ", start);
    if (end == std::string_view::npos) end = term.size();
    const std::string_view part = term.substr(start, end - start);
    const size_t space = part.find(' ');
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff_text(part.substr(0, space)) + "\\fR";
    if (space != std::string_view::npos) {
      out += " \\fI" + roff_text(part.substr(space + 1)) + "\\fR";
    }
    start = end + 2;
  }
  return out;
}

}  // namespace

std::string render_help(const Manual& manual) {
  std::string out = wrapped(manual.name + " - " + manual.summary, 0, 0) + "\n";
  for (size_t i = 0; i < manual.synopsis.size(); ++i) {
    out += (i == 0 ? "usage: " : "       ") + manual.name + " " + manual.synopsis[i] + "\n";
  }
  for (const std::string& paragraph : manual.description) out += "\n" + wrapped(paragraph, 0, 0);
  for (const ManualSection& section : manual.sections) {
    out += "\n" + section.title + ":\n";
    for (size_t i = 0; i < section.paragraphs.size(); ++i) {
      if (i > 0) out += "\n";
      out +=
          std::string(kTermIndent, ' ') + wrapped(section.paragraphs[i], kTermIndent, kTermIndent);
    }
    for (const ManualItem& item : section.items) {
      std::string line = std::string(kTermIndent, ' ') + item.term;
      if (line.size() + 2 > kTextColumn) {
        out += line + "\n";
        line.clear();
      }
      line.resize(kTextColumn, ' ');
      out += line + wrapped(item.text, kTextColumn, kTextColumn);
    }
  }
  return out;
}

std::string render_man_page(const Manual& manual, std::string_view version) {
  std::string out = ".TH " + upper(manual.name) + " 1 \"\" \"" + manual.name + " " +
                    std::string(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\n" + manual.name + " \\- " + roff_text(manual.summary) + "\n";
  out += ".SH SYNOPSIS\n";
  for (size_t i = 0; i < manual.synopsis.size(); ++i) {
    if (i > 0) out += ".br\n";
    out += ".B " + manual.name + "\n" + roff_text(manual.synopsis[i]) + "\n";
  }
  out += ".SH DESCRIPTION\n";
  for (size_t i = 0; i < manual.description.size(); ++i) {
    if (i > 0) out += ".PP\n";
    out += roff_text(manual.description[i]) + "\n";
  }
  for (const ManualSection& section : manual.sections) {
    out += ".SH \"" + upper(section.title) + "\"\n";
    for (size_t i = 0; i < section.paragraphs.size(); ++i) {
      if (i > 0) out += ".PP\n";
      out += roff_text(section.paragraphs[i]) + "\n";
    }
    for (const ManualItem& item : section.items) {
      out += ".TP\n" + roff_term(item.term) + "\n" + roff_text(item.text) + "\n";
    }
  }
  if (!manual.see_also.empty()) {
    out += ".SH \"SEE ALSO\"\n";
    for (size_t i = 0; i < manual.see_also.size(); ++i) {
      const std::string& page = manual.see_also[i];
      const size_t paren = std::min(page.find('('), page.size());
      out += ".BR " + page.substr(0, paren) + " \"" + page.substr(paren) +
             (i + 1 < manual.see_also.size() ? ",\"\n" : "\"\n");
    }
  }
  return out;
}

std::vector<std::string> option_names(const ManualItem& item) {
  std::vector<std::string> names;
  std::string_view term = item.term;
  while (term.starts_with('-')) {
    const size_t end = term.find_first_of(" ,");
    names.emplace_back(term.substr(0, end));
    const size_t next = term.find(", ");
    if (next == std::string_view::npos) break;
    term.remove_prefix(next + 2);
  }
  return names;
}

}  // namespace host
