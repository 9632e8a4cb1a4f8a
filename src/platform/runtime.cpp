// Halt, run-time errors, the exit chain, Delay, Random and the trace marks.
#include "platform/runtime.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/coprocessor.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/subsystems.h"

namespace pc {

ExitProcFn ExitProc = nullptr;
uint32_t RandSeed = 0;

namespace {

struct RuntimeState {
  uint16_t exit_code = 0;
  bool ending = false;
  std::string end_message;
  std::vector<std::string> trace;
} g_runtime;

// A stable "segment:offset" for a place in the program's source: the file's base
// name and the line, so the report reads the same on every machine.
std::string place_of(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;
  for (const char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  const unsigned segment = hash & 0x0FFF;
  const unsigned offset = (where.line() * 0x1D) & 0xFFFF;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

void run_exit_chain() {
  while (ExitProc != nullptr) {
    const ExitProcFn proc = ExitProc;
    ExitProc = nullptr;
    proc();
  }
}

}  // namespace

void reset_runtime() {
  ExitProc = nullptr;
  RandSeed = 0;
  g_runtime = {};
}

void halt(uint16_t code) {
  if (!g_runtime.ending) {
    g_runtime.ending = true;
    g_runtime.exit_code = code;
    run_exit_chain();
  }
  trace("exit", code);
  throw ProgramEnd{code};
}

void run_error(uint16_t code, std::source_location where) {
  if (!g_runtime.ending) {
    g_runtime.ending = true;
    g_runtime.exit_code = code;
    run_exit_chain();
    g_runtime.end_message =
        "Runtime error " + std::to_string(code) + " at " + place_of(where) + ".";
    con_writeln(g_runtime.end_message);
  }
  trace("exit", code);
  throw ProgramEnd{code};
}

void halt_from_host() {
  trace_text("halt", "host");
  halt(0);
}

uint16_t exit_code() {
  return g_runtime.exit_code;
}

const std::string& end_message() {
  return g_runtime.end_message;
}

void check_coprocessor() {
  if (coprocessor_present()) return;
  constexpr uint16_t kNoCoprocessorExit = 255;
  g_runtime.end_message = "Numeric co-processor required";
  con_writeln(g_runtime.end_message);
  halt(kNoCoprocessorExit);
}

void delay_ms(uint16_t ms) {
  charge_ns(static_cast<int64_t>(ms) * 1'000'000);
}

uint16_t random(uint16_t range) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * range) >> 32);
}

void randomize() {
  const DosTime t = dos_get_time();
  RandSeed = (static_cast<uint32_t>(t.second) << 24) | (static_cast<uint32_t>(t.hundredths) << 16) |
             (static_cast<uint32_t>(t.hour) << 8) | t.minute;
}

namespace {
void emit_trace(std::string line) {
  g_runtime.trace.push_back(line);
  if (HostLink* host = machine().host()) host->on_trace(line);
}

std::string trace_head(std::string_view tag) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(now_ns()) / 1e9);
  return std::string(seconds) + " " + std::string(tag);
}
}  // namespace

void trace(std::string_view tag, std::initializer_list<int64_t> values) {
  std::string line = trace_head(tag);
  for (const int64_t v : values) line += " " + std::to_string(v);
  emit_trace(std::move(line));
}

void trace_text(std::string_view tag, std::string_view text) {
  emit_trace(trace_head(tag) + " " + std::string(text));
}

const std::vector<std::string>& trace_lines() {
  return g_runtime.trace;
}

}  // namespace pc
