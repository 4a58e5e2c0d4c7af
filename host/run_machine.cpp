/*
 * Runs a program on the machine and turns each way the run can end, by return or by exception,
 * into a RunResult.
 */
#include "host/run_machine.h"

#include <cstdio>
#include <exception>

#include "host/bus_watchdog.h"
#include "host/recorder/progress_line.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {

RunResult RunMachine(Machine& machine, const std::string& program, const std::string& tail) {
  RunResult result;
  try {
#ifdef __EMSCRIPTEN__
    // The page's worker: a stuck program there is the browser's to stop.
    result.status = machine.RunProgram(program, tail);
#else
    result.status = RunWatched(machine, [&] { return machine.RunProgram(program, tail); });
#endif
    // Reached only when RunProgram returns; after an exception it stays false.
    result.programEnded = true;
  } catch (const MachineFault& fault) {
    machine.trace().Write(machine.Now(), "fault", {{"message", std::string(fault.what())}});
    // Standard output is flushed first, so that on a shared terminal the program's text comes
    // before the message.
    std::fflush(stdout);
    EndProgressLine();
    std::fprintf(stderr, "tovek: machine fault: %s\n", fault.what());
    result.status = kExitFault;
  } catch (const PowerOff& off) {
    // The status comes from whoever threw: StopOnSignal, for example, gives 128 + 2 = 130 for
    // SIGINT.
    result.status = off.status;
    result.poweredOff = true;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    EndProgressLine();
    std::fprintf(stderr, "tovek: machine fault: %s\n", e.what());
    result.status = kExitFault;
  }
  return result;
}

std::string CannotStartMessage(Machine& machine, const std::string& program) {
  return "tovek: cannot start " + program + ": " + machine.dos().execRefusal();
}

}  // namespace tovek
