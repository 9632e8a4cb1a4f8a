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

}  // namespace host
