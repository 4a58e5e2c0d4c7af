// DOS: INT 21h over drive C:, processes and program modules.
// (Placeholder: the DOS developer replaces this with the real thing, keeping
// the public hooks below.)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/bus.h"

namespace tovek {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);
  // Runs a program from drive C: as the shell would; returns its exit code.
  int RunFromShell(const std::string& name, const std::string& tail);

  // Every byte written to CON (handles 0-2 and the character functions).
  void SetConsoleSink(std::function<void(uint8_t)> sink) { consoleSink_ = std::move(sink); }
  // Each process that ends: its program name, exit code and the last line it
  // wrote to CON.
  using ExitObserver =
      std::function<void(const std::string& program, uint8_t code, const std::string& lastLine)>;
  void SetExitObserver(ExitObserver observer) { exitObserver_ = std::move(observer); }
  // A program served from the host process instead of a module file in C:
  // (the tests' programs).
  void RegisterProgram(const std::string& dosName, std::function<void(Bus&)> entry,
                       ProgramHeader header);

 private:
  Machine& machine_;
  std::function<void(uint8_t)> consoleSink_;
  ExitObserver exitObserver_;
};

}  // namespace tovek
