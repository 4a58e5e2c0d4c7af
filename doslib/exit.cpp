#include "doslib/exit.h"

#include <stdexcept>

#include "doslib/interrupts.h"
#include "doslib/run_time.h"

namespace dos {

namespace {

ExitProc installed = nullptr;

}  // namespace

ExitProc SetExitProc(ExitProc proc) {
  ExitProc previous = installed;
  installed = proc;
  return previous;
}

void ResetExitChain() {
  installed = nullptr;
}

void Exit(uint8_t code) {
  // Each procedure is taken off before it runs, so one that ends the program
  // again (or fails) cannot run twice; the chain goes on through whatever the
  // procedure put back.
  while (ExitProc proc = installed) {
    installed = nullptr;
    proc();
  }
  RestoreRunTimeVectors();
  regs().set_al(code);
  Int21(0x4C);
  // DOS does not come back from a terminate.
  throw std::logic_error("DOS returned from terminate");
}

}  // namespace dos
