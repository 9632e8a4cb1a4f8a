// Parsing the tune's score: tracks, patterns and orders.
#include "score.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace artgen {

namespace {

// Periods for notes 1..36, indexed by note - 1.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

using Track = std::vector<Cell>;

// Holds the named tracks, the score being built and the current line number that fail reports.
struct Parser {
  std::map<std::string, Track> tracks;
  Score score;
  int line_no = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("score line " + std::to_string(line_no) + ": " + what);
  }

  // Returns (octave - 1) * 12 + semitone + 1; for example, "C#2" gives 12 + 1 + 1 = 14, and "---"
  // gives 0.
  int parse_note(const std::string& t) const {
    if (t == "---") return 0;
    static const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                     "F#", "G-", "G#", "A-", "A#", "B-"};
    if (t.size() != 3 || t[2] < '1' || t[2] > '3') fail("bad note " + t);
    for (int n = 0; n < 12; ++n)
      if (t.compare(0, 2, kNames[n]) == 0) return (t[2] - '1') * 12 + n + 1;
    fail("bad note " + t);
  }

  // Reads the three hex digits of an effect; for example, "A02" gives 0xA02, which splits into
  // effect 10 and param 2.
  int parse_hex(const std::string& t) const {
    int v = 0;
    for (char c : t) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) fail("bad effect " + t);
      v = v * 16 +
          (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return v;
  }

  void add_row(Track& track, std::vector<std::string> tok) {
    // A trailing "xN" repeats the row N times.
    int times = 1;
    // The repeat token is recognised only after another token and only with at least one digit, so
    // a lone "x…" is not read as a repeat.
    if (tok.size() > 1 && tok.back().size() > 1 && tok.back()[0] == 'x') {
      times = std::stoi(tok.back().substr(1));
      tok.pop_back();
    }
    const size_t before = track.size();
    add_one_row(track, tok);
    // Copies the first cell that this row appended.
    for (int i = 1; i < times; ++i) track.push_back(track[before]);
  }

  void add_one_row(Track& track, const std::vector<std::string>& tok) {
    // A single dot token other than "..." is empty-row shorthand: "." adds 1 row and ".5" adds 5.
    if (tok.size() == 1 && tok[0][0] == '.' && tok[0] != "...") {
      const int n = tok[0].size() == 1 ? 1 : std::stoi(tok[0].substr(1));
      track.insert(track.end(), static_cast<size_t>(n), Cell{});
      return;
    }
    Cell c;
    c.note = parse_note(tok[0]);
    // ".." in the sample column leaves the sample at 0.
    if (tok.size() > 1 && tok[1] != "..") {
      c.sample = std::stoi(tok[1]);
      if (c.sample < 1 || c.sample > 31) fail("sample number out of range");
    }
    if (tok.size() > 2 && tok[2] != "...") {
      if (tok[2].size() != 3) fail("effect needs three hex digits");
      const int v = parse_hex(tok[2]);
      c.effect = v >> 8;
      c.param = v & 0xFF;
    }
    // This check runs after the earlier columns have been parsed, so a bad earlier column is
    // reported first.
    if (tok.size() > 3) fail("too many columns");
    track.push_back(c);
  }

  // Reads the text after '*' first and then the text after '^', so a transposed repeat must be
  // written as "bass^5*2"; the result is the track repeated and shifted.
  Track resolve(const std::string& ref) const {
    std::string name = ref;
    int repeat = 1;
    int transpose = 0;
    if (const size_t star = name.find('*'); star != std::string::npos) {
      repeat = std::stoi(name.substr(star + 1));
      name = name.substr(0, star);
    }
    if (const size_t caret = name.find('^'); caret != std::string::npos) {
      transpose = std::stoi(name.substr(caret + 1));
      name = name.substr(0, caret);
    }
    const auto it = tracks.find(name);
    if (it == tracks.end()) fail("unknown track " + name);
    Track out;
    for (int r = 0; r < repeat; ++r)
      for (Cell c : it->second) {
        // Empty cells (note 0) are not transposed, and every shifted note must stay within 1..36.
        if (c.note != 0) {
          c.note += transpose;
          if (c.note < 1 || c.note > 36) fail("transposed note out of range in " + ref);
        }
        out.push_back(c);
      }
    return out;
  }
};

// Splits the line on any whitespace.
std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

}  // namespace

// Expects a note from 1 to 36; for example, note 1 gives 856.
int note_period(int note) {
  return kPeriods[note - 1];
}

// Reads the text as a line-by-line state machine: "track" and "pattern" lines open a block that
// the following lines fill, and every other keyword closes it. The pointers stay valid because
// std::map insertions do not move existing elements.
Score parse_score(const std::string& text) {
  Parser p;
  std::istringstream in(text);
  std::string line;
  Track* track = nullptr;
  Pattern* pattern = nullptr;
  while (std::getline(in, line)) {
    ++p.line_no;
    // '#' starts a comment where it begins a word (sharps such as "C#2" stay).
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
        line.resize(i);
        break;
      }
    const std::vector<std::string> tok = tokens(line);
    if (tok.empty()) continue;
    const std::string& key = tok[0];
    if (key == "title") {
      p.score.title = tok.size() > 1 ? tok[1] : "";
      track = nullptr;
      pattern = nullptr;
    } else if (key == "sample") {
      if (tok.size() < 3) p.fail("sample needs a slot and an instrument");
      // The volume defaults to 64 when it is omitted.
      SampleSlot s{std::stoi(tok[1]), tok[2], tok.size() > 3 ? std::stoi(tok[3]) : 64};
      if (s.slot < 1 || s.slot > 31) p.fail("sample slot out of range");
      p.score.samples.push_back(s);
      track = nullptr;
      pattern = nullptr;
    } else if (key == "order") {
      // Several order lines add to one list.
      for (size_t i = 1; i < tok.size(); ++i) p.score.orders.push_back(std::stoi(tok[i]));
      track = nullptr;
      pattern = nullptr;
    } else if (key == "track") {
      if (tok.size() != 2) p.fail("track needs a name");
      if (p.tracks.count(tok[1])) p.fail("track defined twice: " + tok[1]);
      track = &p.tracks[tok[1]];
      pattern = nullptr;
    } else if (key == "pattern") {
      const int n = std::stoi(tok.at(1));
      if (p.score.patterns.count(n)) p.fail("pattern defined twice");
      Pattern base{};
      // With "like M", the pattern starts as a copy of pattern M, which must already be defined;
      // channels not listed keep M's cells.
      if (tok.size() == 4 && tok[2] == "like") {
        const auto it = p.score.patterns.find(std::stoi(tok[3]));
        if (it == p.score.patterns.end()) p.fail("like: unknown pattern");
        base = it->second;
      }
      pattern = &(p.score.patterns[n] = base);
      track = nullptr;
    } else if (pattern != nullptr) {
      if (key.size() != 2 || key[1] != ':' || key[0] < '1' || key[0] > '4')
        p.fail("expected a channel line such as \"1: beat\"");
      const int ch = key[0] - '1';
      Track whole;
      for (size_t i = 1; i < tok.size(); ++i) {
        const Track part = p.resolve(tok[i]);
        whole.insert(whole.end(), part.begin(), part.end());
      }
      // A listed channel fills all 64 rows, and rows past its material become empty cells,
      // replacing any cells inherited through "like".
      if (whole.size() > kRows) p.fail("channel runs over 64 rows");
      for (int r = 0; r < kRows; ++r)
        pattern->rows[static_cast<size_t>(r)][static_cast<size_t>(ch)] =
            r < static_cast<int>(whole.size()) ? whole[static_cast<size_t>(r)] : Cell{};
    } else if (track != nullptr) {
      // Outside a pattern, a line counts as a row of the current track.
      p.add_row(*track, tok);
    } else {
      // Non-keyword lines before any track or pattern block, or right after title, sample or
      // order, are rejected.
      p.fail("unexpected line");
    }
  }
  return p.score;
}

}  // namespace artgen
