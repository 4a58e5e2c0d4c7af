#include "doslib/run_time.h"

#include "doslib/console.h"
#include "doslib/exit.h"
#include "doslib/interrupts.h"

namespace dos {

namespace {

constexpr uint8_t kDivisionErrorCode = 200;
constexpr uint8_t kBreakCode = 255;
constexpr uint8_t kFailTheCall = 3;

void DivisionError(Bus&) {
  WriteLine("Runtime error 200: division by zero.");
  Exit(kDivisionErrorCode);
}

void Break(Bus&) {
  Exit(kBreakCode);
}

// A critical error (drive not ready and the like) fails the DOS call that met
// it instead of asking the user; the program then sees an ordinary DOS error.
void CriticalError(Bus& b) {
  b.regs().set_al(kFailTheCall);
}

}  // namespace

void ResetRunTime() {
  ResetNearHeap();
  ReserveConsoleBuffer();
  ResetExitChain();
  ResetFileStreams();
  ResetVectors();
}

void InstallRunTimeHandlers() {
  SaveRunTimeVectors();
  Bus& b = bus();
  SetVector(0x00, b.MakeCallback(DivisionError, tovek::CallbackReturn::kIret));
  SetVector(0x23, b.MakeCallback(Break, tovek::CallbackReturn::kIret));
  SetVector(0x24, b.MakeCallback(CriticalError, tovek::CallbackReturn::kIret));
}

}  // namespace dos
