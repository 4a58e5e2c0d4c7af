// Running the program of a booted machine to its end, as every frontend does:
// a machine fault is reported on standard error and becomes status 70, the
// host stopping the machine (PowerOff) gives its own status.
#pragma once

#include <string>

namespace tovek {

class Machine;

constexpr int kExitUsage = 2;
constexpr int kExitFault = 70;
constexpr int kExitClosed = 130;
// As a Unix shell for a command it cannot run.
constexpr int kExitNotStarted = 127;

// How the run ended.
struct RunResult {
  int status = 0;
  bool programEnded = false;  // the program returned with its exit code
  bool poweredOff = false;    // the window was closed or the user interrupted
};

RunResult RunMachine(Machine& machine, const std::string& program, const std::string& tail);

// What the terminal says of a program that EXEC refused to start.
std::string CannotStartMessage(Machine& machine, const std::string& program);

}  // namespace tovek
