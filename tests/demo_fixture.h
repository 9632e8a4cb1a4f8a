// Running the demo's own code in-process on a fresh virtual PC: a folder of small data
// files made by the test, keys pushed at virtual times or at scene starts, and helpers
// to read the trace and the text screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/demo_reset.h"
#include "driver/driver_state.h"
#include "driver/ironvalve.h"
#include "platform/pc.h"
#include "player/player_state.h"
#include "vga/pictures.h"

namespace demo_test {

// ---- data files ----

// A folder under the system's temporary folder, removed with the object.
class DataDir {
 public:
  DataDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the suite from different builds apart.
    std::string name = "irv-demo-" + std::to_string(::getpid()) + "-";
    if (info != nullptr) name += std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~DataDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  std::string path() const { return path_.string(); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

 private:
  std::filesystem::path path_;
};

// 64000 pixels of a pattern that differs with `seed`.
inline std::vector<uint8_t> PicturePixels(uint8_t seed, uint32_t size = 64000) {
  std::vector<uint8_t> pixels(size);
  for (uint32_t i = 0; i < size; ++i) {
    pixels[i] = static_cast<uint8_t>((i % 320) + (i / 320) * 3 + seed * 17);
  }
  return pixels;
}

// 768 bytes of 6-bit colours that differ with `seed`; entry 0 is (seed, 1, 2) mod 64.
inline std::vector<uint8_t> PaletteBytes(uint8_t seed, uint32_t size = 768) {
  std::vector<uint8_t> palette(size);
  for (uint32_t i = 0; i < size; ++i) palette[i] = static_cast<uint8_t>((i + seed) % 64);
  return palette;
}

inline const std::vector<std::string>& PictureNames() {
  static const std::vector<std::string> names = {
      "pr1", "pr2", "Test", "patch", "Quella7", "Quella72", "Merinda3", "MadeBy", "MadeBy2"};
  return names;
}

// A 256-colour PCX, 320 pixels wide, a few rows of glyph-like stripes.
inline std::vector<uint8_t> FontPcx() {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  for (int row = 0; row < 18; ++row) {
    for (int run = 0; run < 5; ++run) {
      file.push_back(0xC0 + 63);
      file.push_back(static_cast<uint8_t>(row % 9 == 8 ? 0 : 1 + run + row));
    }
    file.push_back(0xC0 + 5);
    file.push_back(7);
  }
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i * 5));
  return file;
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Every file the demo reads without sound.
inline void WriteDemoFiles(const DataDir& dir) {
  uint8_t seed = 1;
  for (const std::string& name : PictureNames()) {
    dir.write(name + ".Irv", PicturePixels(seed));
    dir.write(name + ".Pal", PaletteBytes(seed));
    ++seed;
  }
  std::vector<uint8_t> moneybag(64000);
  for (uint32_t i = 0; i < moneybag.size(); ++i) moneybag[i] = static_cast<uint8_t>(1 + i % 64);
  dir.write("Moneybag.Irv", moneybag);
  dir.write("FONT.PCX", FontPcx());
  dir.write("greeting.s", Bytes("Greetings to\r\nall the sceners\r\nout there\r\n"));
}

// ---- the program ----

inline pc::MachineConfig ConfigFor(const DataDir& dir) {
  pc::MachineConfig config;
  config.data_dir = dir.path();
  return config;
}

// Runs `program` to its end; returns the exit code.
inline uint16_t RunToEnd(const std::function<void()>& program) {
  try {
    program();
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  }
  ADD_FAILURE() << "the program returned without ending through the run time";
  return 0xFFFF;
}

inline uint16_t RunProgram() {
  return RunToEnd(driver::ProgramMain);
}

// ---- the trace ----

struct TraceEvent {
  double seconds = 0;
  std::string tag;
  std::string value;
};

inline std::optional<TraceEvent> ParseTrace(const std::string& line) {
  char tag[64] = {};
  char value[64] = {};
  double seconds = 0;
  const int n = std::sscanf(line.c_str(), "%lf %63s %63s", &seconds, tag, value);
  if (n < 2) return std::nullopt;
  return TraceEvent{seconds, tag, value};
}

inline std::vector<TraceEvent> TraceEvents(const std::string& tag) {
  std::vector<TraceEvent> events;
  for (const std::string& line : pc::trace_lines()) {
    if (auto e = ParseTrace(line); e && e->tag == tag) events.push_back(*e);
  }
  return events;
}

// The scene numbers in the order they started.
inline std::vector<int> ScenesRun() {
  std::vector<int> scenes;
  for (const TraceEvent& e : TraceEvents("scene")) scenes.push_back(std::stoi(e.value));
  return scenes;
}

// Virtual seconds at which scene `n` started, or -1.
inline double SceneStart(int n) {
  for (const TraceEvent& e : TraceEvents("scene")) {
    if (std::stoi(e.value) == n) return e.seconds;
  }
  return -1;
}

// The pass counts of the looping scenes, in order.
inline std::vector<int> PassCounts() {
  std::vector<int> counts;
  for (const TraceEvent& e : TraceEvents("passes")) counts.push_back(std::stoi(e.value));
  return counts;
}

// ---- the text screen ----

// Row `row` (1-based) as characters, trailing blanks kept.
inline std::string TextRow(int row) {
  std::string text;
  for (int column = 0; column < pc::text_columns(); ++column) {
    text += static_cast<char>(pc::text_char(column, row - 1));
  }
  return text;
}

inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every row of the screen, trimmed, joined by newlines, trailing empty rows dropped.
inline std::string ScreenText() {
  std::vector<std::string> rows;
  for (int row = 1; row <= pc::text_rows(); ++row) rows.push_back(Trimmed(TextRow(row)));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// ---- keys and other host actions at virtual times or at scene starts ----

class HostScript : public pc::HostLink {
 public:
  HostScript() { pc::machine().set_host(this); }
  ~HostScript() override { pc::machine().set_host(nullptr); }
  HostScript(const HostScript&) = delete;
  HostScript& operator=(const HostScript&) = delete;

  // Runs `action` at `seconds` of virtual time.
  void AtTime(double seconds, std::function<void()> action) {
    timed_.emplace(static_cast<pc::time_ns>(seconds * 1e9), std::move(action));
    ScheduleNext();
  }
  // Runs `action` when scene `n` starts, `delay_seconds` later.
  void AtScene(int n, std::function<void()> action, double delay_seconds = 0) {
    at_scene_[n].push_back({delay_seconds, std::move(action)});
  }

  void on_host_event() override {
    while (!timed_.empty() && timed_.begin()->first <= pc::now_ns()) {
      auto action = std::move(timed_.begin()->second);
      timed_.erase(timed_.begin());
      action();
    }
    ScheduleNext();
  }

  void on_trace(const std::string& line) override {
    const auto e = ParseTrace(line);
    if (!e || e->tag != "scene") return;
    const auto found = at_scene_.find(std::stoi(e->value));
    if (found == at_scene_.end()) return;
    for (auto& [delay, action] : found->second) {
      if (delay <= 0) {
        action();
      } else {
        timed_.emplace(pc::now_ns() + static_cast<pc::time_ns>(delay * 1e9), action);
      }
    }
    ScheduleNext();
  }

 private:
  void ScheduleNext() {
    if (!timed_.empty()) pc::machine().request_host_event(timed_.begin()->first);
  }

  std::multimap<pc::time_ns, std::function<void()>> timed_;
  std::map<int, std::vector<std::pair<double, std::function<void()>>>> at_scene_;
};

// Types `text` one key every 50 ms from `seconds` on, as a person would (the BIOS
// buffer holds only 15 keys); '\r' is Enter.
inline void TypeAt(HostScript& host, double seconds, const std::string& text) {
  for (const char c : text) {
    host.AtTime(seconds, [c] {
      if (c == '\r') {
        pc::push_named_key("Enter");
      } else {
        pc::push_char(static_cast<uint8_t>(c));
      }
    });
    seconds += 0.05;
  }
}

}  // namespace demo_test
