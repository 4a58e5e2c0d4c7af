// A body of test code run as the main of a DOS program on the bus EXEC gives
// it, so that it can do what a program does. The program library enters a
// plain function; the body reaches it through a pointer that lives as long as
// the call.
#pragma once

#include <functional>
#include <string>

#include "doslib/program.h"
#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek::test {

// Runs `body` as the program's main on `bus`; its result is the exit code.
inline int RunBodyAsProgram(Bus& bus, const std::function<int()>& body) {
  static const std::function<int()>* running = nullptr;
  struct Restore {
    const std::function<int()>* outer;
    ~Restore() { running = outer; }
  } restore{running};
  running = &body;
  return dos::RunProgram(bus, [] { return (*running)(); });
}

// Registers `body` as the program `name` on `machine` and starts it as the
// shell would; the program's exit code.
inline int RunAsProgram(Machine& machine, const std::string& name, const ProgramHeader& header,
                        std::function<int()> body) {
  machine.dos().RegisterProgram(
      name, [body = std::move(body)](Bus& bus) { RunBodyAsProgram(bus, body); }, header);
  return machine.RunProgram(name, "");
}

}  // namespace tovek::test
