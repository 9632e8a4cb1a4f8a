// The program's run-time library: ending the program, run-time errors, the chain of
// exit-time routines, Delay, Random and trace marks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Thrown when the program ends; the host catches it. The exit chain has run.
struct ProgramEnd {
  uint16_t code;
};

// Head of the chain of exit-time routines. A routine that joins the chain saves the
// old head and puts itself there; when it runs, it puts the saved head back.
using ExitProcFn = void (*)();
extern ExitProcFn ExitProc;

// Ends the program with an exit code: runs the exit chain, newest first, then unwinds.
[[noreturn]] void halt(uint16_t code);
// Ends the program with a run-time error: runs the exit chain, then writes
// "Runtime error N at SSSS:OOOO." and unwinds with exit code N.
// 2 file not found, 100 disk read error, 106 invalid numeric format, 203 heap overflow.
[[noreturn]] void run_error(uint16_t code,
                            std::source_location where = std::source_location::current());
// The host ends the program (end of a capture, window closed): traced "halt host".
[[noreturn]] void halt_from_host();
// Exit code of the last program end.
uint16_t exit_code();
// The line the run time wrote when it ended the program itself (a run-time error, a
// missing co-processor), or "" (hosts show it where a graphics screen would hide it).
const std::string& end_message();

// The run time's start-up check of a program built for floating-point hardware:
// without a numeric co-processor it writes "Numeric co-processor required" and ends
// the program with exit code 255.
void check_coprocessor();

// Busy-waits ms milliseconds of virtual time; interrupts run meanwhile.
void delay_ms(uint16_t ms);

// The run-time random generator: a 32-bit linear congruential generator.
extern uint32_t RandSeed;
// 0 <= result < range (0 when range is 0).
uint16_t random(uint16_t range);
// Seeds RandSeed from the DOS time of day.
void randomize();

// Marks an event for the host's trace: "SECONDS TAG VALUE..." with virtual seconds.
void trace(std::string_view tag, std::initializer_list<int64_t> values = {});
inline void trace(std::string_view tag, int64_t value) {
  trace(tag, {value});
}
void trace_text(std::string_view tag, std::string_view text);
// Every trace line since the last machine reset (tests read it).
const std::vector<std::string>& trace_lines();

}  // namespace pc
