// Runs the program on the virtual PC until it ends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace host {

// Calls `program` inside the virtual PC's run time: a normal return ends it as
// Halt(0) does (exit chain included). Returns the exit code.
int run_program(void (*program)());

// A host that sees a whole run: attached before the power-on, so that everything from
// time 0 reaches it.
class AttachedHost : public pc::HostLink {
 public:
  // After the machine's reset, before the program starts.
  virtual void start() = 0;
  // After the program ended: "" or what failed.
  virtual std::string finish() = 0;
};

// Thrown by a host from inside a run (at a retrace) to take the program back to
// power-on: a jump back replays the session from there. run_attached lets it through;
// the host's own loop calls run_attached again.
struct Restart {};

struct RunOutcome {
  int code = 0;       // the program's exit code
  std::string error;  // what the host could not do, or ""
};

// Attaches `host`, powers the machine on with `config`, runs `program` to its end,
// lets the host finish and detaches it.
RunOutcome run_attached(AttachedHost& host, const pc::MachineConfig& config, void (*program)());

}  // namespace host
