// Running the program to its end, with a host attached or without.
#include "host/program_runner.h"

#include "platform/runtime.h"

namespace host {

int run_program(void (*program)()) {
  try {
    program();
    pc::halt(0);
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  }
}

RunOutcome run_attached(AttachedHost& host, const pc::MachineConfig& config, void (*program)()) {
  pc::machine().set_host(&host);
  pc::machine().reset(config);
  host.start();
  RunOutcome outcome;
  outcome.code = run_program(program);
  outcome.error = host.finish();
  pc::machine().set_host(nullptr);
  return outcome;
}

}  // namespace host
